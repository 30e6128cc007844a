// The bank lock between processes: while one process holds it, another
// waits, and gets it once the first lets go (or dies).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include "folder.h"
#include "platform.h"

namespace {

// Forks a process that asks for the lock at `path` and writes a byte to
// `told` once it has it.
pid_t waiterFor(const std::string& path, int told) {
    const pid_t waiter = fork();
    if (waiter == 0) {
        platform::FileLock lock;
        if (!platform::lockFile(path, lock)) _exit(2);
        _exit(write(told, "l", 1) == 1 ? 0 : 3);
    }
    return waiter;
}

// Whether `fd` has something to read within `ms` milliseconds.
bool readableWithin(int fd, int ms) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// A holder takes the lock and says so through a pipe; a waiter then asks for
// it and must still be waiting while the holder lives. The holder then lets
// go, or is killed: only after that does the waiter get the lock, and the
// holder is seen to have ended as it was made to.
TEST(BankLock, ASecondProcessWaitsUntilTheFirstLetsGoOrDies) {
    for (bool killed : {false, true}) {
        const char* const how = killed ? "killed" : "let go";
        ScratchFolder folder;
        const std::string lockName = folder.file(".atm-bank.lock");
        int ready[2], go[2], locked[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(locked), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            platform::FileLock lock;
            if (!platform::lockFile(lockName, lock)) _exit(2);
            if (write(ready[1], "x", 1) != 1) _exit(3);
            char c = 0;
            if (read(go[0], &c, 1) != 1) _exit(4);  // the word to let go
            platform::unlockFile(lock);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        const pid_t waiter = waiterFor(lockName, locked[1]);
        EXPECT_FALSE(readableWithin(locked[0], 300)) << how << ": locked while held";
        if (killed) {
            kill(holder, SIGKILL);
        } else {
            EXPECT_EQ(write(go[1], "g", 1), 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, 0), holder);
        if (killed) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_TRUE(readableWithin(locked[0], 10000)) << how << ": the lock never came after the holder ended";
        kill(waiter, SIGKILL);
        waitpid(waiter, nullptr, 0);
        for (int fd : {ready[0], ready[1], go[0], go[1], locked[0], locked[1]}) close(fd);
    }
}

// While stops are deferred (the bank lock is held), Ctrl-Z does not stop the
// process; it stops once they are allowed again. Holds nest: a lock taken and
// let go inside a password check (an outer hold) lets no stop in; only the
// outermost hold's end does.
TEST(BankLock, AStopWaitsUntilTheLockIsLetGo) {
    struct Row {
        const char* name;
        int holds;
    };
    const Row rows[] = {{"one hold", 1}, {"a hold inside another", 2}, {"three holds", 3}};
    for (const Row& row : rows) {
        int said[2];
        ASSERT_EQ(pipe(said), 0);
        pid_t child = fork();
        if (child == 0) {
            // A group of its own with its parent outside: not orphaned, so a
            // stop signal stops it.
            setpgid(0, 0);
            for (int i = 0; i < row.holds; ++i) platform::deferStops();
            kill(getpid(), SIGTSTP);
            // Every hold but the outermost ends: still running.
            for (int i = 1; i < row.holds; ++i) platform::allowStops();
            if (write(said[1], "r", 1) != 1) _exit(3);
            platform::allowStops();
            if (write(said[1], "c", 1) != 1) _exit(3);  // continued after the stop
            _exit(0);
        }
        // A stop let in by an inner hold's end stops it before it says so.
        pollfd ready = {said[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            close(said[0]);
            close(said[1]);
            FAIL() << row.name << ": stopped before the outermost hold ended";
        }
        char c = 0;
        ASSERT_EQ(read(said[0], &c, 1), 1) << row.name;
        EXPECT_EQ(c, 'r') << row.name;
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child) << row.name;
        EXPECT_TRUE(WIFSTOPPED(status)) << row.name << ": the stop was lost";
        kill(child, SIGCONT);
        ASSERT_EQ(read(said[0], &c, 1), 1) << row.name;
        EXPECT_EQ(c, 'c') << row.name;
        waitpid(child, &status, 0);
        close(said[0]);
        close(said[1]);
    }
}

}  // namespace
