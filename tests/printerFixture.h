// Captures standard output and the pauses of the printer calls in a test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

class Printer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What was written since the last take.
    std::string take();

    std::ostringstream captured_;
    std::streambuf* saved_ = nullptr;
    // LC_ALL before the test.
    bool hadLocale_ = false;
    std::string locale_;
};
