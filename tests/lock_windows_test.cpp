// The bank lock on Windows (run under Wine): while one handle holds it,
// another waits, and gets it once the first lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform.h"

namespace {

TEST(BankLock, ASecondHolderWaitsUntilTheFirstLetsGo) {
    const std::string name = "atm-lock-test.lock";
    platform::FileLock first;
    ASSERT_TRUE(platform::lockFile(name, first));
    std::atomic<bool> released{false};
    std::atomic<bool> sawReleased{false};
    std::thread second([&] {
        platform::FileLock lock;
        if (platform::lockFile(name, lock)) {
            sawReleased = released.load();
            platform::unlockFile(lock);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    platform::unlockFile(first);
    second.join();
    EXPECT_TRUE(sawReleased) << "the second holder got the lock while the first held it";
    platform::unlockFile(first);  // harmless when nothing is held
    std::remove(name.c_str());
}

}  // namespace
