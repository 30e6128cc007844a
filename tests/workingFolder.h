// A test whose working directory is a scratch folder of its own, where the
// account files live, with the console locale set to plain bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "folder.h"

class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        const char* locale = std::getenv("LC_ALL");
        hadLocale_ = locale != nullptr;
        locale_ = locale ? locale : "";
        setenv("LC_ALL", "zh_CN.GBK", 1);
    }
    // The locale goes back as it was, so that a later test of the same
    // process does not speak GBK.
    void TearDown() override {
        if (hadLocale_) {
            setenv("LC_ALL", locale_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        ASSERT_EQ(chdir(previous_.c_str()), 0);
    }

    ScratchFolder folder_;
    std::string previous_;
    bool hadLocale_ = false;
    std::string locale_;
};
