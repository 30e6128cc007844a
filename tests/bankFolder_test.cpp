// The bank folder as operators and stuck machines leave it: a machine kept
// waiting for the bank lock says so and goes on; `atm_admin check` names a
// holder that keeps it, and every file of the bank's own it cannot use;
// files rewritten by root keep their owner, new ones are the owner's alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "childRun.h"
#include "folder.h"
#include "platform.h"
#include "screenText.h"
#include "skipOrFail.h"
#include "terminal.h"

namespace {

const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
// The busy notice is its whole line.
const std::string kBusyLine = screenText::kBusy + "\n";
using screenText::kMenuHeading;

ChildResult admin(const std::string& folder, std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), ATM_ADMIN_PROGRAM);
    return runCommand(args, folder, input, kEnv);
}


void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A process that takes the bank lock of `folder`, then holds it for
// `holdMs` (and exits) or, with a negative `holdMs`, stops itself holding it
// as a machine stopped by a signal would. Returns once the lock is held.
pid_t holdLock(const ScratchFolder& folder, int holdMs) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        platform::FileLock lock;
        if (!platform::lockFile(folder.file(".atm-bank.lock"), lock)) _exit(2);
        if (write(ready[1], "x", 1) != 1) _exit(3);
        if (holdMs < 0) raise(SIGSTOP);
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        _exit(0);
    }
    char c = 0;
    if (read(ready[0], &c, 1) != 1) return -1;
    close(ready[0]);
    close(ready[1]);
    return child;
}

// Types the card 123456 and then `password` at the machine's prompts.
bool atPasswordTyped(TerminalRun& machine, const std::string& password) {
    if (!machine.waitFor("请输入您的账号：")) return false;
    machine.type("123456\r");
    if (!machine.waitForKeyMode()) return false;
    machine.type(password + "\r");
    return true;
}

void endHolder(pid_t holder) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

// A process that takes a slot of the tries of card 123456 in `folder` and
// stops holding it, as a machine stopped during a password check does.
pid_t holdTrySlot(const ScratchFolder& folder) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        platform::SlotHold hold;
        int others = 0;
        if (!platform::takeSlot(folder.file(".123456.trying"), 3, hold, others) || hold.slot < 0) _exit(2);
        if (write(ready[1], "x", 1) != 1) _exit(3);
        raise(SIGSTOP);
        _exit(0);
    }
    char c = 0;
    if (read(ready[0], &c, 1) != 1) return -1;
    close(ready[0]);
    close(ready[1]);
    return child;
}

// While a stopped process keeps the bank lock, `check` looks without it: a
// temporary file then may be a living machine's write in progress, and is
// not called left behind.
TEST(LockWait, CheckWithoutTheLockCallsNoTemporaryFileLeftBehind) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    ASSERT_EQ(mkdir(folder.file(".atm-temp").c_str(), 0700), 0);
    folder.write(".atm-temp/123456.txt.4242-0a1b2c3d.tmp", "being written");
    const pid_t holder = holdLock(folder, -1);
    ASSERT_GT(holder, 0);
    const ChildResult r = admin(folder.path(), {"check"});
    endHolder(holder);
    EXPECT_EQ(r.out, ".atm-bank.lock：银行锁被进程 " + std::to_string(holder) +
                         " 占用超过 3 秒（切勿删除此文件）\n发现 1 个问题。\n");
    // With the lock had, the same file is a dead writer's, and named.
    EXPECT_TRUE(has(admin(folder.path(), {"check"}).out, ".atm-temp/123456.txt.4242-0a1b2c3d.tmp"));
}

// Three machines stopped while they check a try on one card hold its three
// slots: a login of that card waits, says so after 3 seconds as it does for
// the lock, and goes on once they are gone; `check` names a holder.
TEST(LockWait, ALoginWaitingForATrySlotSaysSoAndCheckNamesTheHolder) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    TerminalRun machine(ATM_FAST_PROGRAM, folder.path(), kEnv);
    std::vector<pid_t> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(holdTrySlot(folder));
        ASSERT_GT(holders.back(), 0);
    }
    ChildResult r = admin(folder.path(), {"check"});
    EXPECT_EQ(r.exitCode, 1);
    bool named = false;
    for (pid_t holder : holders) {
        named = named || r.out == ".123456.trying：密码核对被进程 " + std::to_string(holder) +
                                      " 占用超过 3 秒（切勿删除此文件）\n发现 1 个问题。\n";
    }
    EXPECT_TRUE(named) << r.out;
    // The holders go once the machine has said that it waits.
    const bool told = atPasswordTyped(machine, "1234") && machine.waitFor(kBusyLine);
    for (pid_t holder : holders) endHolder(holder);
    ASSERT_TRUE(told) << machine.screen();
    EXPECT_FALSE(has(machine.screen(), kMenuHeading)) << "logged in while the slots were held";
    EXPECT_TRUE(machine.waitFor(kMenuHeading)) << "no login after the wait: " << machine.screen();
}

TEST(LockWait, AMachineKeptWaitingSaysSoAndGoesOn) {
    struct Row {
        int holdMs;
        bool told;
    };
    for (const Row& row : {Row{1000, false}, Row{4500, true}}) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        const pid_t holder = holdLock(folder, row.holdMs);
        ASSERT_GT(holder, 0);
        const ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\n1234\r1\n5\n6\n", kEnv);
        endHolder(holder);
        EXPECT_EQ(r.exitCode, 0) << row.holdMs;
        EXPECT_EQ(has(r.out, kBusyLine), row.told) << "held " << row.holdMs << " ms:\n" << r.out;
        EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "105") << row.holdMs;
    }
}

TEST(LockWait, CheckNamesAHolderThatKeepsTheLockAndWaitsForOneThatLetsGo) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    pid_t holder = holdLock(folder, -1);
    ASSERT_GT(holder, 0);
    // A check that waits for the stopped holder is freed after 10 s, to fail.
    const pid_t watchdog = fork();
    if (watchdog == 0) {
        sleep(10);
        kill(holder, SIGKILL);
        _exit(0);
    }
    ChildResult r = admin(folder.path(), {"check"});
    endHolder(watchdog);
    endHolder(holder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, ".atm-bank.lock：银行锁被进程 " + std::to_string(holder) + " 占用超过 3 秒（切勿删除此文件）\n发现 1 个问题。\n");

    holder = holdLock(folder, 1000);
    ASSERT_GT(holder, 0);
    r = admin(folder.path(), {"check"});
    endHolder(holder);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "没有发现问题。\n");
}

// A busy bank: the lock passes from one holder straight to the next, held
// without a break for longer than the 3 seconds a stuck holder is watched.
// No holder kept it that long, and `check` names none.
TEST(LockWait, CheckNamesNoHolderWhenTheLockPassesBetweenHolders) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    const pid_t first = holdLock(folder, 1500);
    ASSERT_GT(first, 0);
    // The next holder waits for the lock, then keeps it 2.5 s more.
    const pid_t next = fork();
    if (next == 0) {
        platform::FileLock lock;
        if (!platform::lockFile(folder.file(".atm-bank.lock"), lock)) _exit(2);
        usleep(2500 * 1000);
        _exit(0);
    }
    const ChildResult r = admin(folder.path(), {"check"});
    int status = 0;
    waitpid(first, &status, 0);
    waitpid(next, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the next holder never held the lock";
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "没有发现问题。\n");
}

// Each file of the bank's own in a form it cannot use: `check` names it and
// changes nothing; a machine that needs it stops with a message naming it
// and posts nothing.
TEST(BankFiles, OnesTheBankCannotUseAreNamedByCheckAndStopTheMachine) {
    struct Row {
        const char* name;
        const char* kind;  // "dir", "link", "file"
        std::string checkLine;
        bool stopsMachine;
    };
    const std::string unusable = "：无法使用（不是普通文件，或无法读写）";
    const Row rows[] = {
        {".atm-bank.lock", "dir", ".atm-bank.lock" + unusable, true},
        {".atm-bank.lock", "link", ".atm-bank.lock" + unusable, true},
        {".atm-transfer.intent", "dir", ".atm-transfer.intent" + unusable, true},
        {".atm-transfer.intent", "link", ".atm-transfer.intent" + unusable, true},
        {".atm-temp", "link", ".atm-temp" + unusable, true},
        {".atm-temp", "file", ".atm-temp" + unusable, true},
        {".atm-transfer.intent.0a1b2c3d.stale", "file",
         ".atm-transfer.intent.0a1b2c3d.stale：被搁置的转账记录（记录已损坏，读不出完整的两笔改动，未重放，请核对）", false},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        mkdir(folder.file("elsewhere").c_str(), 0755);
        const std::string kind = row.kind;
        if (kind == "dir") {
            ASSERT_EQ(mkdir(folder.file(row.name).c_str(), 0755), 0);
        } else if (kind == "link") {
            ASSERT_EQ(symlink("elsewhere", folder.file(row.name).c_str()), 0);
        } else {
            folder.write(row.name, "x");
        }
        const std::string where = std::string(row.name) + " as " + row.kind;
        ChildResult r = admin(folder.path(), {"check"});
        EXPECT_EQ(r.exitCode, 1) << where;
        EXPECT_EQ(r.out, row.checkLine + "\n发现 1 个问题。\n") << where;

        r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\n1234\r1\n5\n6\n", kEnv);
        if (row.stopsMachine) {
            EXPECT_EQ(r.exitCode, 1) << where;
            EXPECT_EQ(r.err, "银行文件无法使用：" + std::string(row.name) + "\n") << where;
            EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "100") << where;
        } else {
            EXPECT_EQ(r.exitCode, 0) << where << r.err;
            EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "105") << where;
        }
    }
}

// A count of wrong tries the bank cannot read or write (a FIFO that nobody
// reads, a folder, bytes past a count's length, words that are no count; an
// empty one is tryRule_test's), or a slot file of the tries being checked
// that it cannot use (a folder, a link, a FIFO: anything but a regular file):
// `check` names it; a try stops the machine naming it, and counts nothing,
// instead of hanging it while it holds the card's lock or taking the count
// as none (which would give every visit three fresh guesses).
TEST(BankFiles, ACountOfTriesOrASlotFileTheBankCannotUseStopsTheMachineNamingIt) {
    struct Row {
        const char* name;
        const char* file;
        void (*make)(const std::string& path);
    };
    const Row rows[] = {
        {"count as a fifo", ".123456.tries", [](const std::string& p) { mkfifo(p.c_str(), 0600); }},
        {"count as a folder", ".123456.tries", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
        {"count padded past its length", ".123456.tries",
         [](const std::string& p) { writeText(p, "2\r\n" + std::string(20, ' ')); }},
        {"count with spaces after it", ".123456.tries", [](const std::string& p) { writeText(p, "2\r\n  "); }},
        {"count that is no number", ".123456.tries", [](const std::string& p) { writeText(p, "two\r\n"); }},
        {"slot file as a folder", ".123456.trying", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
        {"slot file as a link", ".123456.trying", [](const std::string& p) { (void)!symlink("elsewhere", p.c_str()); }},
        {"slot file as a fifo", ".123456.trying", [](const std::string& p) { mkfifo(p.c_str(), 0600); }},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        row.make(folder.file(row.file));
        ChildResult r = admin(folder.path(), {"check"});
        EXPECT_EQ(r.exitCode, 1) << row.name;
        EXPECT_EQ(r.out, std::string(row.file) + "：无法使用（不是普通文件，或无法读写）\n发现 1 个问题。\n") << row.name;
        for (const char* visit : {"123456\nwrong\r1234\r6\n", "123456\n1234\r6\n"}) {
            r = runCommand({"/usr/bin/timeout", "10", ATM_FAST_PROGRAM}, folder.path(), visit, kEnv);
            EXPECT_EQ(r.exitCode, 1) << row.name << " (124: the machine hung)";
            EXPECT_EQ(r.err, "银行文件无法使用：" + std::string(row.file) + "\n") << row.name;
            EXPECT_FALSE(has(r.out, "密码输入有误")) << row.name << ": a try answered";
        }
        EXPECT_EQ(folder.read(".123456.kept"), "<missing>") << row.name;
        EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "100") << row.name;
    }
}

// Root (an operator's `upgrade`, `open`) rewrites a file: it stays its
// owner's, so the machines running as that user still read it. New files
// are the folder owner's and readable by nobody else, whatever the umask.
TEST(Owner, FilesRootWritesStayTheFolderOwnersAndNewOnesArePrivate) {
    if (geteuid() != 0) ATM_SKIP_OR_FAIL_IN_CI("needs root");
    const uid_t user = 4321;
    const gid_t group = 4322;
    ScratchFolder folder;
    ASSERT_EQ(chown(folder.path().c_str(), user, group), 0);
    folder.write("123456.txt", "123456\r\n1234\r\n100\r\n");
    ASSERT_EQ(chown(folder.file("123456.txt").c_str(), user, group), 0);
    ASSERT_EQ(chmod(folder.file("123456.txt").c_str(), 0640), 0);
    const mode_t old = umask(0);
    ChildResult r = admin(folder.path(), {"upgrade"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = admin(folder.path(), {"open", "555555", "10"}, "pw\npw\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    umask(old);
    struct Row {
        const char* name;
        mode_t mode;  // 0: any
    };
    for (const Row& row : {Row{"123456.txt", 0640}, Row{"555555.txt", 0600}, Row{".atm-bank.lock", 0},
                           Row{".atm-temp", 0}}) {
        struct stat st;
        ASSERT_EQ(lstat(folder.file(row.name).c_str(), &st), 0) << row.name;
        EXPECT_EQ(st.st_uid, user) << row.name;
        EXPECT_EQ(st.st_gid, group) << row.name;
        if (row.mode != 0) {
            EXPECT_EQ(st.st_mode & 07777, row.mode) << row.name;
        }
    }
    EXPECT_NE(splitAccountFile(folder.read("123456.txt")).password, "1234") << "upgrade did not run";
}

// A slot file of the tries being checked, made by root's machine (which may
// die during the check and leave it), is the folder owner's and private, so
// that the owner's machines still take its slots.
TEST(Owner, ASlotFileRootMakesIsTheFolderOwners) {
    if (geteuid() != 0) ATM_SKIP_OR_FAIL_IN_CI("needs root");
    ScratchFolder folder;
    ASSERT_EQ(chown(folder.path().c_str(), 4321, 4322), 0);
    const mode_t old = umask(0);
    platform::SlotHold hold;
    int others = 0;
    ASSERT_TRUE(platform::takeSlot(folder.file(".123456.trying"), 3, hold, others));
    platform::releaseSlot(hold);
    umask(old);
    struct stat st;
    ASSERT_EQ(lstat(folder.file(".123456.trying").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
