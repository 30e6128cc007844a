// A test that cannot run on this machine says why. In CI (CI=true, as
// .ci/run sets it), where every tool the tests need is installed, the same
// reason fails the test instead: nothing is skipped there unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline bool inContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && (std::string(ci) == "true" || std::string(ci) == "1");
}

// Skips the test with `reason` (anything that streams); fails it in CI.
#define ATM_SKIP_OR_FAIL_IN_CI(reason)                                 \
    do {                                                               \
        if (inContinuousIntegration()) {                               \
            GTEST_FAIL() << "CI=true, so this is no skip: " << reason; \
        }                                                              \
        GTEST_SKIP() << reason;                                        \
    } while (0)
