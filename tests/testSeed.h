// The seed of a test's random draws: the same on every run unless
// ATM_TEST_SEED gives another (to explore, or to replay a seed a failure
// printed). The seed in use is printed with the test's output.
#pragma once

#include <cstdlib>
#include <iostream>

constexpr unsigned kFixedTestSeed = 20261215;

inline unsigned testSeed() {
    const char* given = std::getenv("ATM_TEST_SEED");
    const unsigned seed =
        given != nullptr && *given != '\0' ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : kFixedTestSeed;
    std::cout << "  seed " << seed << " (ATM_TEST_SEED=" << seed << " replays it)\n";
    return seed;
}
