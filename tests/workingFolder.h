// A test whose working directory is a scratch folder of its own, where the
// account files live, with the console locale set to plain bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "folder.h"

class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        setenv("LC_ALL", "zh_CN.GBK", 1);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_.c_str()), 0); }

    ScratchFolder folder_;
    std::string previous_;
};
