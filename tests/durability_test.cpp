// The order of the file system calls behind every posting, recorded by the
// stand-in of recordingFileCalls.cpp: a new file is flushed before it is
// renamed into place and the folder is flushed after; a transfer's intent
// record is on disk before either account is replaced, the customer's file
// is replaced before the target's, and a failure leaves nothing behind that
// the next taker of the lock cannot finish.
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <set>

#include "folderEngine.h"
#include "bankFiles.h"
#include "bankLock.h"
#include "fileCalls.h"
#include "fileNames.h"
#include "intentRecord.h"
#include "childRun.h"
#include "folder.h"
#include "platform.h"
#include "recordingFileCalls.h"
#include "workingFolder.h"

namespace {

class Durability : public InScratchFolder {
protected:
    void SetUp() override {
        InScratchFolder::SetUp();
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        recording::failCall("", 0);
        recording::clear();
    }

    accountFile::Record customer() {
        return accountFile::Record{"123456", splitAccountFile(folder_.read("123456.txt")).password, {}};
    }
    static decimal::Number amount(const char* word) {
        decimal::Number n;
        bool negative = false;
        decimal::parse(word, n, negative);
        return n;
    }
    // The calls that make a write last or change what a name means.
    static std::vector<std::string> durableSteps() {
        std::vector<std::string> steps;
        for (const std::string& c : recording::calls()) {
            if (c.rfind("fsync ", 0) == 0 || c.rfind("rename ", 0) == 0 || c.rfind("unlink ", 0) == 0) {
                steps.push_back(c);
            }
        }
        return steps;
    }
};

TEST_F(Durability, APostingFlushesItsFileBeforeTheRenameAndTheFolderAfter) {
    struct Row {
        const char* name;
        void (*post)(accountFile::Record&);
    };
    const Row rows[] = {
        {"deposit", [](accountFile::Record& a) { bank::FolderEngine().deposit(a, amount("5")); }},
        {"withdrawal", [](accountFile::Record& a) { bank::FolderEngine().withdraw(a, amount("5")); }},
        {"password change", [](accountFile::Record& a) { bank::FolderEngine().changePassword(a, "new"); }},
        {"card return", [](accountFile::Record& a) { bank::FolderEngine().returnCard(a); }},
    };
    for (const Row& row : rows) {
        recording::clear();
        accountFile::Record a = customer();
        row.post(a);
        const std::vector<std::string> expected = {"fsync .atm-temp/123456.txt.tmp", "rename .atm-temp/123456.txt.tmp 123456.txt",
                                                   "fsync ."};
        EXPECT_EQ(durableSteps(), expected) << row.name;
    }
}

TEST_F(Durability, ATransferIsRecordedBeforeEitherAccountIsReplaced) {
    accountFile::Record a = customer();
    ASSERT_EQ(bank::FolderEngine().transfer(a, "901120", amount("30")), bank::Outcome::done);
    const std::vector<std::string> expected = {
        "fsync .atm-temp/123456.txt.tmp",
        "fsync .atm-temp/901120.txt.tmp",
        "fsync .atm-temp/.atm-transfer.0.intent.tmp",
        "rename .atm-temp/.atm-transfer.0.intent.tmp .atm-transfer.0.intent",
        "fsync .",
        "rename .atm-temp/123456.txt.tmp 123456.txt",  // the customer's debit first
        "fsync .",
        "rename .atm-temp/901120.txt.tmp 901120.txt",
        "fsync .",
        "unlink .atm-transfer.0.intent",
        "fsync .",
    };
    EXPECT_EQ(durableSteps(), expected);
    EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "70");
    EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, "80");
}

// Each step of a transfer fails in turn: the machine takes the fatal path,
// leaves no temporary file, and the next taker of the lock sees both
// accounts old or both new.
TEST_F(Durability, AFailedStepOfATransferLeavesNothingHalfDone) {
    const std::string oldFrom = folder_.read("123456.txt"), oldTo = folder_.read("901120.txt");
    const char* const prefixes[] = {"write", "fsync", "rename", "unlink", "close"};
    // How many calls of each kind a whole transfer makes: each is failed in
    // turn, and one more of each, which does not exist.
    std::map<std::string, int> made;
    {
        accountFile::Record a = customer();
        ASSERT_EQ(bank::FolderEngine().transfer(a, "901120", amount("30")), bank::Outcome::done);
        for (const std::string& call : recording::calls()) made[call.substr(0, call.find(' '))]++;
    }
    int fired = 0;
    for (const char* prefix : prefixes) {
        for (int nth = 1; nth <= made[prefix] + 1; ++nth) {
            folder_.write("123456.txt", oldFrom);
            folder_.write("901120.txt", oldTo);
            const std::string where = std::string(prefix) + " #" + std::to_string(nth);
            ChildResult r = runInChild([&] {
                recording::failCall(prefix, nth);
                accountFile::Record a = customer();
                bank::FolderEngine().transfer(a, "901120", amount("30"));
            });
            if (nth > made[prefix]) {
                EXPECT_EQ(r.exitCode, 99) << where << ": no such call, yet the transfer did not end";
                continue;
            }
            // Every flush, rename and removal of a transfer matters: none
            // may fail and the transfer still be confirmed. A failed close
            // after the flush loses nothing and may be borne.
            if (r.exitCode == 99 && std::string(prefix) == "close") continue;
            ++fired;
            EXPECT_EQ(r.exitCode, 1) << where << ": the transfer was confirmed although the call failed";
            EXPECT_EQ(folder_.listing().find(".tmp"), std::string::npos) << where << ": " << folder_.listing();
            EXPECT_TRUE(bank::FolderEngine().accountExists("123456"));  // takes the lock
            const std::string from = splitAccountFile(folder_.read("123456.txt")).balance;
            const std::string to = splitAccountFile(folder_.read("901120.txt")).balance;
            EXPECT_TRUE((from == "100" && to == "50") || (from == "70" && to == "80"))
                << where << ": 123456 holds " << from << ", 901120 holds " << to;
            EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 901120.txt") << where;
        }
    }
    // Three flushed files, three renames, four folder flushes, one removal.
    EXPECT_GE(fired, 3 + 7 + 3 + 1) << "too few failures reached the transfer";
}

TEST_F(Durability, AReplacedFileKeepsItsModeAndANewOneIsTheOwnersAloneWhateverTheUmask) {
    for (mode_t mode : {0600, 0640, 0666}) {
        ASSERT_EQ(chmod("123456.txt", mode), 0);
        accountFile::Record a = customer();
        bank::FolderEngine().deposit(a, amount("1"));
        struct stat st;
        ASSERT_EQ(stat("123456.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
    for (mode_t mask : {0, 022, 027}) {
        const mode_t old = umask(mask);
        {
            bank::folder::Lock lock;
            ASSERT_TRUE(bank::folder::writeLocked(accountFile::Record{"555", "pw", amount("1")}));
            ASSERT_TRUE(bank::folder::replaceLocked(fileNames::keptMark("123456"), "kept\r\n"));
        }
        umask(old);
        for (const char* name : {"555.txt", ".123456.kept"}) {
            struct stat st;
            ASSERT_EQ(stat(name, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << name << " under umask " << std::oct << mask;
            unlink(name);
        }
    }
}

// Starts a transfer of `amount` from `from` to `to` in a child that stops
// just before the `nth` call of kind `prefix`; answers the child once it has
// stopped (or ended), -1 when it neither stops nor ends within ten seconds
// (it waits for a lock the other holds).
pid_t transferStoppedAt(const char* from, const char* to, const char* amountWord, const char* prefix, int nth) {
    const pid_t child = fork();
    if (child == 0) {
        recording::stopBefore(prefix, nth);
        accountFile::Record record;
        if (accountFile::read(from, record) != accountFile::Problem::none) _exit(2);
        accountFile::Record a = accountFile::Record{from, record.password, {}};
        decimal::Number n;
        bool negative = false;
        decimal::parse(amountWord, n, negative);
        _exit(bank::FolderEngine().transfer(a, to, n) == bank::Outcome::done ? 0 : 3);
    }
    for (int waited = 0; waited < 10000; waited += 10) {
        int status = 0;
        if (waitpid(child, &status, WUNTRACED | WNOHANG) == child) return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// Two transfers on different accounts in flight at once, both machines
// killed at every pair of points: neither waited for the other, and the next
// taker of the lock completes each record (or, when an account changed
// since, sets that one aside and leaves its files alone); no money is made
// or lost.
TEST_F(Durability, TwoTransfersInFlightWhenBothMachinesDieAreEachCompletedOrSetAside) {
    struct Point {
        const char* prefix;
        int nth;
        bool recorded;  // the record is on disk when the machine dies
    };
    const Point points[] = {{"rename", 1, false}, {"rename", 2, true}, {"rename", 3, true}, {"unlink", 1, true}};
    for (const Point& a : points) {
        for (const Point& b : points) {
            for (bool tampered : {false, true}) {
                if (tampered && !b.recorded) continue;
                const std::string where = std::string("first stopped before ") + a.prefix + " #" + std::to_string(a.nth) +
                                          ", second before " + b.prefix + " #" + std::to_string(b.nth) +
                                          (tampered ? ", 222222 changed by hand" : "");
                folder_.writeAccount("123456", "1234", "100");
                folder_.writeAccount("901120", "8888", "50");
                folder_.writeAccount("158100", "1581", "200");
                folder_.writeAccount("222222", "2222", "10");
                const pid_t first = transferStoppedAt("123456", "901120", "30", a.prefix, a.nth);
                const pid_t second = transferStoppedAt("158100", "222222", "40", b.prefix, b.nth);
                ASSERT_GT(first, 0) << where;
                ASSERT_GT(second, 0) << where << ": the second transfer waited for the first";
                const std::string inFlight = folder_.listing();
                for (pid_t child : {first, second}) {
                    kill(child, SIGKILL);
                    waitpid(child, nullptr, 0);
                }
                if (a.recorded && b.recorded) {
                    EXPECT_NE(inFlight.find(".atm-transfer.0.intent"), std::string::npos) << where << ": " << inFlight;
                    EXPECT_NE(inFlight.find(".atm-transfer.1.intent"), std::string::npos) << where << ": " << inFlight;
                }
                if (tampered) folder_.writeAccount("222222", "2222", "7");
                EXPECT_TRUE(bank::FolderEngine().accountExists("123456"));  // takes the lock
                auto balance = [&](const char* number) {
                    return splitAccountFile(folder_.read(std::string(number) + ".txt")).balance;
                };
                EXPECT_EQ(balance("123456"), a.recorded ? "70" : "100") << where;
                EXPECT_EQ(balance("901120"), a.recorded ? "80" : "50") << where;
                if (tampered) {
                    // Left as the machine and the hand left them; the record waits for the operator.
                    EXPECT_EQ(balance("158100"), std::string(b.nth >= 3 || b.prefix[0] == 'u' ? "160" : "200")) << where;
                    EXPECT_EQ(balance("222222"), "7") << where;
                    EXPECT_NE(folder_.listing().find(".stale"), std::string::npos) << where;
                } else {
                    EXPECT_EQ(balance("158100"), b.recorded ? "160" : "200") << where;
                    EXPECT_EQ(balance("222222"), b.recorded ? "50" : "10") << where;
                }
                const std::string left = folder_.listing();
                EXPECT_EQ(left.find(".tmp"), std::string::npos) << where << ": " << left;
                EXPECT_EQ(left.find(".intent "), std::string::npos) << where << ": " << left;
                for (const std::string& name : splitListing(left)) {
                    if (name.find(".stale") != std::string::npos) unlink(name.c_str());
                }
                if (HasFailure()) return;
            }
        }
    }
}

// Every read of a folder's entries, whatever makes it (the platform layer,
// std::filesystem, scandir, a raw getdents), as the kernel reports it:
// inotify gives an access event on a watched folder for each listing of it
// (with the name of the entry when a folder inside it is listed), and an
// open event only when a file is opened, the folder's flush included.
class ListingWatch {
public:
    explicit ListingWatch(const std::string& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_ACCESS) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ListingWatch() {
        if (fd_ >= 0) close(fd_);
    }
    ListingWatch(const ListingWatch&) = delete;
    ListingWatch& operator=(const ListingWatch&) = delete;
    bool watching() const { return fd_ >= 0; }
    // The listings of the watched folder itself since the last call (two
    // listings in a row may be reported as one), and the names of the
    // folders inside it that were listed.
    int listingsOfTheFolder(std::set<std::string>& inner) {
        int listings = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_ACCESS) && (event->mask & IN_ISDIR)) {
                    if (event->len == 0) {
                        ++listings;
                    } else {
                        inner.insert(event->name);
                    }
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return listings;
    }

private:
    int fd_ = -1;
};

// No posting, look-up or password try reads the account folder, whatever
// the number of accounts in it: the kernel sees no listing of it at all,
// and the platform layer lists at most the bank's temporary folder, once for
// each take of the lock (a try takes it to open and to give its verdict).
// The whole bank's lock (recovery) lists only that folder too. Listings made
// on purpose (std::filesystem, scandir, the platform's call) show that the
// watch sees them.
TEST_F(Durability, NothingListsTheAccountFolderHoweverManyAccountsItHolds) {
    for (int i = 0; i < 5000; ++i) {
        const std::string number = std::to_string(700000 + i);
        std::ofstream(number + ".txt", std::ios::binary) << number << "\r\npw\r\n10\r\n";
    }
    struct Row {
        const char* name;
        void (*run)(accountFile::Record&);
        int locks = 1;
        bool lists = false;  // a control: lists the account folder on purpose
    };
    const Row rows[] = {
        {"deposit", [](accountFile::Record& a) { bank::FolderEngine().deposit(a, amount("5")); }},
        {"withdrawal", [](accountFile::Record& a) { bank::FolderEngine().withdraw(a, amount("5")); }},
        {"transfer", [](accountFile::Record& a) { bank::FolderEngine().transfer(a, "901120", amount("5")); }},
        {"balance", [](accountFile::Record& a) { bank::FolderEngine().refresh(a); }},
        {"password change", [](accountFile::Record& a) { bank::FolderEngine().changePassword(a, "1234"); }},
        {"card return", [](accountFile::Record& a) { bank::FolderEngine().returnCard(a); }},
        {"look-up", [](accountFile::Record&) { bank::FolderEngine().openCard("123456"); }},
        {"transfer target look-up", [](accountFile::Record&) { bank::FolderEngine().accountExists("701234"); }},
        {"wrong password", [](accountFile::Record&) {
             accountFile::Record into;
             bank::FolderEngine().tryPassword("700001", "nope", 0, into);
         }, 2},
        {"right password", [](accountFile::Record&) {
             accountFile::Record into;
             bank::FolderEngine().tryPassword("700002", "pw", 0, into);
         }, 2},
        {"the whole bank's lock", [](accountFile::Record&) { bank::folder::Lock lock; }},
        {"control: std::filesystem", [](accountFile::Record&) {
             for (const auto& entry : std::filesystem::directory_iterator(".")) (void)entry;
         }, 0, true},
        {"control: scandir", [](accountFile::Record&) {
             dirent** names = nullptr;
             const int n = scandir(".", &names, nullptr, nullptr);
             for (int i = 0; i < n; ++i) free(names[i]);
             free(names);
         }, 0, true},
        {"control: the platform's call", [](accountFile::Record&) {
             DIR* folder = platform::fileCalls::openFolder(".");
             while (folder && readdir(folder)) {
             }
             if (folder) closedir(folder);
         }, 1, true},
    };
    ListingWatch watch(folder_.path());
    ASSERT_TRUE(watch.watching()) << "inotify: " << std::strerror(errno);
    for (const Row& row : rows) {
        accountFile::Record a = customer();
        std::set<std::string> inner;
        watch.listingsOfTheFolder(inner);
        inner.clear();
        recording::clear();
        row.run(a);
        const int seen = watch.listingsOfTheFolder(inner);
        if (row.lists) {
            EXPECT_GT(seen, 0) << row.name << ": a listing of the account folder went unseen";
        } else {
            EXPECT_EQ(seen, 0) << row.name << ": listed the account folder";
        }
        for (const std::string& name : inner) EXPECT_EQ(name, ".atm-temp") << row.name;
        int listings = 0;
        for (const std::string& call : recording::calls()) {
            if (call.rfind("opendir ", 0) != 0) continue;
            ++listings;
            if (!row.lists) {
                EXPECT_EQ(call, "opendir .atm-temp") << row.name;
            }
        }
        EXPECT_LE(listings, row.locks) << row.name;
    }
}

// Whether process `pid` waits for a record lock (a line "N: -> POSIX ... pid"
// of /proc/locks).
bool waitsForALock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    const std::string mark = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> ") != std::string::npos && line.find(mark) != std::string::npos) return true;
    }
    return false;
}

// The lock file deleted (or replaced) by an operator while a machine holds
// its lock, with the new file prepared and only the rename left: a second
// machine, which makes a new lock file and takes it, posts meanwhile (1 to
// 123456). The first notices before it writes and makes its posting again
// from a fresh read under the folder's lock file, so that both postings land.
// A second machine that takes the new file's lock removes the first one's
// temporaries (their writer holds no lock there); one that still holds it
// while the first goes on lets the first find its files whole.
TEST_F(Durability, ALockFileDeletedUnderAPostingLosesNoPosting) {
    enum class Second { posts, holdsWhileTheFirstGoesOn };
    struct Row {
        const char* name;
        bool transfer;  // 30 from 123456 to 901120, or a deposit of 50 to 123456
        bool replaced;  // another file put in its place, or only removed
        Second second;
    };
    const Row rows[] = {
        {"deposit, lock file removed", false, false, Second::posts},
        {"deposit, lock file replaced", false, true, Second::posts},
        {"transfer, lock file removed", true, false, Second::posts},
        {"deposit, the new lock held meanwhile", false, false, Second::holdsWhileTheFirstGoesOn},
        {"transfer, the new lock held meanwhile", true, false, Second::holdsWhileTheFirstGoesOn},
    };
    for (const Row& row : rows) {
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        const pid_t first = fork();
        if (first == 0) {
            // Stopped with its new file (the target's, for a transfer) written.
            recording::stopBefore(row.transfer ? "close .atm-temp/901120.txt.tmp" : "close .atm-temp/123456.txt.tmp", 1);
            accountFile::Record a = customer();
            const bank::Outcome done = row.transfer ? bank::FolderEngine().transfer(a, "901120", amount("30"))
                                                    : bank::FolderEngine().deposit(a, amount("50"));
            _exit(done == bank::Outcome::done ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, WUNTRACED), first) << row.name;
        ASSERT_TRUE(WIFSTOPPED(status)) << row.name << ": the first machine ended with status " << status;
        ASSERT_EQ(unlink(".atm-bank.lock"), 0) << row.name;
        if (row.replaced) std::ofstream(".atm-bank.lock") << "";
        if (row.second == Second::posts) {
            // The second machine, this process, is not kept waiting.
            accountFile::Record b = customer();
            ASSERT_EQ(bank::FolderEngine().deposit(b, amount("1")), bank::Outcome::done) << row.name;
            kill(first, SIGCONT);
        } else {
            // This process holds the whole of the new lock file, has read 100
            // and writes 101 once the first has gone on as far as it can.
            platform::FileLock held;
            ASSERT_TRUE(platform::openLockFile(".atm-bank.lock", held)) << row.name;
            ASSERT_TRUE(platform::lockRange(held, 0, 0)) << row.name;
            kill(first, SIGCONT);
            bool ended = false;
            for (int waited = 0; waited < 10000 && !ended && !waitsForALock(first); waited += 10) {
                ended = waitpid(first, &status, WNOHANG) == first;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            folder_.writeAccount("123456", "1234", "101");
            platform::unlockFile(held);
            if (ended) {
                ADD_FAILURE() << row.name << ": the first machine wrote while another held the folder's lock";
                continue;
            }
        }
        ASSERT_EQ(waitpid(first, &status, 0), first) << row.name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name << ": status " << status;
        EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, row.transfer ? "71" : "151") << row.name;
        EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, row.transfer ? "80" : "50") << row.name;
    }
}

}  // namespace

namespace {

// A dead machine's transfer record (30 from 123456 to 901120, neither file
// replaced yet) is being completed by a first machine, which took the whole
// bank's lock for it, when the lock file is deleted: a second machine takes
// the new file's lock, completes the record itself and deposits 1. The first
// must not then write the record's files over that deposit.
TEST_F(Durability, ARecoveryWhoseLockWasLostWritesNothingOverALaterPosting) {
    struct Row {
        const char* name;
        const char* stopBefore;  // the first machine's recovery stops there
    };
    const Row rows[] = {
        {"stopped before its first new file", "open .atm-temp/123456.txt.tmp"},
        {"stopped with its new files written", "close .atm-temp/901120.txt.tmp"},
    };
    for (const Row& row : rows) {
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        intentRecord::Change changes[2] = {
            {"123456.txt", folder_.read("123456.txt"), "123456\r\n" + customer().password + "\r\n70\r\n",
             platform::fileIdentity("123456.txt"), "0:0:0"},
            {"901120.txt", folder_.read("901120.txt"), "901120\r\n" + splitAccountFile(folder_.read("901120.txt")).password + "\r\n80\r\n",
             platform::fileIdentity("901120.txt"), "0:0:1"}};
        folder_.write(fileNames::intent(0), intentRecord::write(changes));
        const pid_t first = fork();
        if (first == 0) {
            recording::stopBefore(row.stopBefore, 1);
            accountFile::Record a = customer();
            _exit(bank::FolderEngine().deposit(a, amount("50")) == bank::Outcome::done ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, WUNTRACED), first) << row.name;
        ASSERT_TRUE(WIFSTOPPED(status)) << row.name << ": the first machine ended with status " << status;
        ASSERT_EQ(unlink(".atm-bank.lock"), 0) << row.name;
        accountFile::Record b = customer();
        ASSERT_EQ(bank::FolderEngine().deposit(b, amount("1")), bank::Outcome::done) << row.name;
        ASSERT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "71") << row.name;
        kill(first, SIGCONT);
        ASSERT_EQ(waitpid(first, &status, 0), first) << row.name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name << ": status " << status;
        EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "121") << row.name;
        EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, "80") << row.name;
        EXPECT_FALSE(platform::exists(fileNames::intent(0))) << row.name;
    }
}

}  // namespace

namespace {

// A first machine takes an account's lock on the lock file as it was and
// stops before it clears the temporaries of dead writers; the lock file is
// then deleted, and a second machine, on the new file, stops in a transfer
// (30 from 901120 to 123456) with its record and new files written. The first
// goes on: it must not take the second's temporaries for a dead writer's, so
// that the second's transfer is made and confirmed.
TEST_F(Durability, AMachineWhoseLockWasLostRemovesNoTemporaryOfTheNewHolder) {
    std::filesystem::create_directory(".atm-temp");
    const pid_t first = fork();
    if (first == 0) {
        recording::stopBefore("opendir .atm-temp", 1);
        accountFile::Record a = customer();
        _exit(bank::FolderEngine().deposit(a, amount("50")) == bank::Outcome::done ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first machine ended with status " << status;
    ASSERT_EQ(unlink(".atm-bank.lock"), 0);
    const pid_t second = fork();
    if (second == 0) {
        recording::stopBefore("rename .atm-temp/901120.txt.tmp", 1);
        accountFile::Record b{"901120", splitAccountFile(folder_.read("901120.txt")).password, {}};
        _exit(bank::FolderEngine().transfer(b, "123456", amount("30")) == bank::Outcome::done ? 0 : 3);
    }
    int secondStatus = 0;
    ASSERT_EQ(waitpid(second, &secondStatus, WUNTRACED), second);
    ASSERT_TRUE(WIFSTOPPED(secondStatus)) << "the second machine ended with status " << secondStatus;
    // The first goes on as far as the second's lock lets it.
    kill(first, SIGCONT);
    bool ended = false;
    for (int waited = 0; waited < 10000 && !ended && !waitsForALock(first); waited += 10) {
        ended = waitpid(first, &status, WNOHANG) == first;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(second, SIGCONT);
    ASSERT_EQ(waitpid(second, &secondStatus, 0), second);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << "second: status " << secondStatus;
    if (!ended) {
        ASSERT_EQ(waitpid(first, &status, 0), first);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "first: status " << status;
    EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "180");
    EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, "20");
}

// Every regular file under the folder, by name, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// A bank moved into a database, or an export left unfinished, is refused by
// a machine that started while the folder was still served, at whichever
// moment the mark comes: after the machine's start, or while its posting
// waits for the bank held by the mark's writer. The posting ends on the
// fatal path naming the mark, and nothing in the folder has changed.
TEST_F(Durability, APostingOnABankMarkedMovedOrUnfinishedIsRefusedAndWritesNothing) {
    enum class Posting { deposit, transfer, passwordChange };
    enum class Moment { afterTheStart, whileItWaitsForTheBank };
    struct Mark {
        const char* file;
        std::string content;
        const char* named;  // what the refusal names
    };
    const Mark moved{".atm-bank.moved", bank::folder::movedMarkContent("postgresql:///atm"), "postgresql:///atm"};
    const Mark unfinished{".atm-export.unfinished", "", ".atm-export.unfinished"};
    struct Row {
        const char* name;
        const Mark& mark;
        Moment moment;
        Posting posting;
    };
    const Row rows[] = {
        {"moved, after the start, deposit", moved, Moment::afterTheStart, Posting::deposit},
        {"moved, after the start, transfer", moved, Moment::afterTheStart, Posting::transfer},
        {"moved, after the start, password change", moved, Moment::afterTheStart, Posting::passwordChange},
        {"moved, while waiting, deposit", moved, Moment::whileItWaitsForTheBank, Posting::deposit},
        {"moved, while waiting, transfer", moved, Moment::whileItWaitsForTheBank, Posting::transfer},
        {"unfinished, after the start, deposit", unfinished, Moment::afterTheStart, Posting::deposit},
        {"unfinished, after the start, transfer", unfinished, Moment::afterTheStart, Posting::transfer},
        {"unfinished, after the start, password change", unfinished, Moment::afterTheStart, Posting::passwordChange},
        {"unfinished, while waiting, deposit", unfinished, Moment::whileItWaitsForTheBank, Posting::deposit},
        {"unfinished, while waiting, transfer", unfinished, Moment::whileItWaitsForTheBank, Posting::transfer},
    };
    {
        // A posting first, so that the lock file and the temporary folder exist.
        accountFile::Record a = customer();
        ASSERT_EQ(bank::FolderEngine().deposit(a, amount("1")), bank::Outcome::done);
    }
    for (const Row& row : rows) {
        std::map<std::string, std::string> before = filesUnder(folder_.path());
        platform::FileLock held;
        if (row.moment == Moment::whileItWaitsForTheBank) {
            ASSERT_TRUE(platform::openLockFile(".atm-bank.lock", held)) << row.name;
            ASSERT_TRUE(platform::lockRange(held, 0, 0)) << row.name;
        }
        int err[2];
        ASSERT_EQ(pipe(err), 0) << row.name;
        const pid_t machine = fork();
        if (machine == 0) {
            close(err[0]);
            dup2(err[1], STDERR_FILENO);
            const int none = open("/dev/null", O_RDONLY);
            dup2(none, STDIN_FILENO);
            bank::FolderEngine engine;  // started on a folder still served
            if (row.moment == Moment::afterTheStart) std::ofstream(row.mark.file, std::ios::binary) << row.mark.content;
            accountFile::Record a = customer();
            switch (row.posting) {
                case Posting::deposit:
                    engine.deposit(a, amount("5"));
                    break;
                case Posting::transfer:
                    engine.transfer(a, "901120", amount("5"));
                    break;
                case Posting::passwordChange:
                    engine.changePassword(a, "4321");
                    break;
            }
            _exit(0);
        }
        close(err[1]);
        if (row.moment == Moment::whileItWaitsForTheBank) {
            for (int waited = 0; waited < 10000 && !waitsForALock(machine); waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(waitsForALock(machine)) << row.name << ": the machine never waited for the bank";
            std::ofstream(row.mark.file, std::ios::binary) << row.mark.content;
            platform::unlockFile(held);
        }
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(machine, &status, 0), machine) << row.name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row.name << ": status " << status << ", said " << said;
        EXPECT_NE(said.find(row.mark.named), std::string::npos) << row.name << ": said " << said;
        before[row.mark.file] = row.mark.content;
        EXPECT_EQ(filesUnder(folder_.path()), before) << row.name << ": the folder changed";
        ASSERT_EQ(unlink(row.mark.file), 0) << row.name;
    }
}

}  // namespace
