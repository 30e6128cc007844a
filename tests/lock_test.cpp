// The bank lock between processes: while one process holds it, another
// waits, and gets it once the first lets go (or dies).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "folder.h"
#include "platform.h"

namespace {

// A child takes the lock, says so through a pipe, and then either lets go
// after writing a mark or is killed; the parent's lock must come after.
TEST(BankLock, ASecondProcessWaitsUntilTheFirstLetsGoOrDies) {
    for (bool killed : {false, true}) {
        ScratchFolder folder;
        const std::string lockName = folder.file(".atm-bank.lock");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            platform::FileLock lock;
            if (!platform::lockFile(lockName, lock)) _exit(2);
            if (write(ready[1], "x", 1) != 1) _exit(3);
            usleep(200000);
            folder.write("released", "yes");
            if (killed) pause();  // until SIGKILL
            platform::unlockFile(lock);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        if (killed) {
            usleep(300000);
            kill(child, SIGKILL);
        }
        platform::FileLock lock;
        ASSERT_TRUE(platform::lockFile(lockName, lock));
        EXPECT_EQ(folder.read("released"), "yes") << (killed ? "killed" : "let go") << ": locked while held";
        platform::unlockFile(lock);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
    }
}

// While stops are deferred (the bank lock is held), Ctrl-Z does not stop the
// process; it stops once they are allowed again.
TEST(BankLock, AStopWaitsUntilTheLockIsLetGo) {
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    pid_t child = fork();
    if (child == 0) {
        // A group of its own with its parent outside: not orphaned, so a
        // stop signal stops it.
        setpgid(0, 0);
        platform::deferStops();
        kill(getpid(), SIGTSTP);
        if (write(said[1], "r", 1) != 1) _exit(3);  // still running
        platform::allowStops();
        if (write(said[1], "c", 1) != 1) _exit(3);  // continued after the stop
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(said[0], &c, 1), 1);
    EXPECT_EQ(c, 'r');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the stop was lost";
    kill(child, SIGCONT);
    ASSERT_EQ(read(said[0], &c, 1), 1);
    EXPECT_EQ(c, 'c');
    waitpid(child, &status, 0);
    close(said[0]);
    close(said[1]);
}

}  // namespace
