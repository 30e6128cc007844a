// The transfer's intent record as the next taker of the bank lock finds it:
// a whole record is completed while each file is the one it read or the one
// it wrote (an older machine's record: holds its old or its new content;
// bare passwords included, as hand-made files have them); a torn one is
// dropped only while neither file shows any of its changes; one that no
// longer applies, or is not two account changes, is set aside and both files
// are left alone; one that cannot be read stops the machine with a message
// naming it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "folderEngine.h"
#include "bankLock.h"
#include "decimal.h"
#include "folder.h"
#include "childRun.h"
#include "fileNames.h"
#include "folderBooks.h"
#include "gbk.h"
#include "intentRecord.h"
#include "platform.h"
#include "workingFolder.h"

namespace {

// The demo files' accounts: bare passwords, as users prepare them.
const std::string kOldFrom = "123456\r\n1234\r\n100\r\n";
const std::string kOldTo = "901120\r\n9011\r\n500\r\n";
// After a transfer of 30.
const std::string kNewFrom = "123456\r\n1234\r\n70\r\n";
const std::string kNewTo = "901120\r\n9011\r\n530\r\n";

// A body laid out by hand, so that the tests do not trust the writer.
std::string change(const std::string& name, const std::string& oldContent, const std::string& newContent) {
    return name + "\n" + std::to_string(oldContent.size()) + "\n" + oldContent + std::to_string(newContent.size()) +
           "\n" + newContent;
}
// The layout of older machines (version 2): contents only, no identities.
std::string sealV2(const std::string& body) {
    const std::string sealed = intentRecord::seal(body);
    return "atm-transfer-intent 2" + sealed.substr(sealed.find('\n'));
}
const std::string kBody = change("123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo);
const std::string kWhole = sealV2(kBody);

enum class Fate { replayed, dropped, setAside };

const char* fateName(Fate f) { return f == Fate::replayed ? "replayed" : f == Fate::dropped ? "dropped" : "set aside"; }

class IntentRecord : public InScratchFolder {
protected:
    // Lays out the files and the record, takes the lock once and tells what
    // became of the record; the files must be as that fate says.
    void expectFate(const std::string& row, const std::string& record, Fate fate,
                    const std::string& from = kOldFrom, const std::string& to = kOldTo) {
        folder_.write("123456.txt", from);
        folder_.write("901120.txt", to);
        folder_.write(fileNames::kIntent, record);
        { bank::folder::Lock lock; }
        const bool replayed = fate == Fate::replayed;
        EXPECT_EQ(folder_.read("123456.txt"), replayed ? kNewFrom : from) << row << " (" << fateName(fate) << ")";
        EXPECT_EQ(folder_.read("901120.txt"), replayed ? kNewTo : to) << row << " (" << fateName(fate) << ")";
        EXPECT_EQ(folder_.read(fileNames::kIntent), "<missing>") << row;
        const std::string aside = setAsideName();
        EXPECT_EQ(!aside.empty(), fate == Fate::setAside) << row << ": " << folder_.listing();
        if (!aside.empty()) {
            EXPECT_EQ(folder_.read(aside), record) << row << ": the record set aside is not the one found";
            unlink(aside.c_str());
        }
    }
    // A damaged record over files that hold what it read: dropped or set
    // aside, never replayed.
    void expectUntouched(const std::string& row, const std::string& record) {
        folder_.write("123456.txt", kOldFrom);
        folder_.write("901120.txt", kOldTo);
        folder_.write(fileNames::kIntent, record);
        { bank::folder::Lock lock; }
        EXPECT_EQ(folder_.read("123456.txt"), kOldFrom) << row;
        EXPECT_EQ(folder_.read("901120.txt"), kOldTo) << row;
        EXPECT_EQ(folder_.read(fileNames::kIntent), "<missing>") << row;
        const std::string aside = setAsideName();
        if (!aside.empty()) {
            EXPECT_EQ(folder_.read(aside), record) << row;
            unlink(aside.c_str());
        }
    }
    std::string setAsideName() const {
        std::string listing = folder_.listing() + " ";
        for (std::size_t at = 0, end; (end = listing.find(' ', at)) != std::string::npos; at = end + 1) {
            const std::string name = listing.substr(at, end - at);
            if (fileNames::parse(name).kind == fileNames::Kind::setAsideIntent) return name;
        }
        return "";
    }
};

TEST_F(IntentRecord, AWholeRecordIsCompletedWhileEachFileHoldsItsOldOrNewContent) {
    expectFate("both old", kWhole, Fate::replayed);
    expectFate("debit done, credit not", kWhole, Fate::replayed, kNewFrom, kOldTo);
    expectFate("both done", kWhole, Fate::replayed, kNewFrom, kNewTo);
    // The writer's own record reads as one laid out by hand.
    intentRecord::Change changes[2] = {{"123456.txt", kOldFrom, kNewFrom, "1:2:3:4.5", "1:6:3:7.8"},
                                       {"901120.txt", kOldTo, kNewTo, "1:9:3:4.5", "1:10:3:7.8"}};
    const std::string body = "123456.txt\n1:2:3:4.5\n1:6:3:7.8\n" + change("", kOldFrom, kNewFrom).substr(1) +
                             "901120.txt\n1:9:3:4.5\n1:10:3:7.8\n" + change("", kOldTo, kNewTo).substr(1);
    EXPECT_EQ(intentRecord::write(changes), "atm-transfer-intent 3\n" + intentRecord::seal(body).substr(22));
    intentRecord::Change read[2];
    ASSERT_EQ(intentRecord::read(intentRecord::write(changes), read), intentRecord::Read::whole);
    EXPECT_EQ(read[1].newIdentity, "1:10:3:7.8");
}

// A record of this version names the very files it read and writes: equal
// bytes in another file (an account that came back to them through a deposit
// and a withdrawal after the transfer) are not what it was written against,
// and replaying it there would move the money a second time.
TEST_F(IntentRecord, ARecordIsReplayedOnlyOntoTheVeryFilesItWasWrittenAgainst) {
    struct Row {
        const char* name;
        bool debitMade;          // the new debit file renamed into place
        const char* fromAgain;   // the debit file replaced by another with these bytes
        const char* toAgain;     // the same for the credit file
        Fate fate;
    };
    const Row rows[] = {
        {"both files as read", false, nullptr, nullptr, Fate::replayed},
        {"debit made", true, nullptr, nullptr, Fate::replayed},
        {"both back to the bytes read through later postings", false, "old", "old", Fate::setAside},
        {"debit made, credit file back to the bytes read", true, nullptr, "old", Fate::setAside},
        {"debit file back to the bytes read", false, "old", nullptr, Fate::setAside},
        {"debit file another with the debit's bytes", false, "new", nullptr, Fate::setAside},
    };
    const std::string record = fileNames::intent(3);
    for (const Row& row : rows) {
        folder_.write("123456.txt", kOldFrom);
        folder_.write("901120.txt", kOldTo);
        folder_.write("from.new", kNewFrom);
        folder_.write("to.new", kNewTo);
        intentRecord::Change changes[2] = {
            {"123456.txt", kOldFrom, kNewFrom, platform::fileIdentity("123456.txt"), platform::fileIdentity("from.new")},
            {"901120.txt", kOldTo, kNewTo, platform::fileIdentity("901120.txt"), platform::fileIdentity("to.new")}};
        folder_.write(record, intentRecord::write(changes));
        if (row.debitMade) {
            ASSERT_EQ(std::rename("from.new", "123456.txt"), 0) << row.name;
        }
        const auto again = [&](const char* bytes, const std::string& name, const std::string& oldBytes,
                               const std::string& newBytes) {
            if (bytes == nullptr) return;
            folder_.write("again", std::string(bytes) == "old" ? oldBytes : newBytes);
            ASSERT_EQ(std::rename("again", name.c_str()), 0) << row.name;
        };
        again(row.fromAgain, "123456.txt", kOldFrom, kNewFrom);
        again(row.toAgain, "901120.txt", kOldTo, kNewTo);
        const std::string fromBefore = folder_.read("123456.txt"), toBefore = folder_.read("901120.txt");
        { bank::folder::Lock lock; }
        const bool replayed = row.fate == Fate::replayed;
        EXPECT_EQ(folder_.read("123456.txt"), replayed ? kNewFrom : fromBefore) << row.name;
        EXPECT_EQ(folder_.read("901120.txt"), replayed ? kNewTo : toBefore) << row.name;
        EXPECT_EQ(folder_.read(record), "<missing>") << row.name;
        const std::string aside = setAsideName();
        EXPECT_EQ(!aside.empty(), row.fate == Fate::setAside) << row.name << ": " << folder_.listing();
        unlink(aside.c_str());
        unlink("from.new");
        unlink("to.new");
    }
}

// A record damaged after the debit was made (its last byte cut, a byte
// changed, emptied) is kept, never dropped: dropping it would lose the
// credit.
TEST_F(IntentRecord, ADamagedRecordOfAHalfMadeTransferIsSetAside) {
    folder_.write("123456.txt", kOldFrom);
    folder_.write("901120.txt", kOldTo);
    folder_.write("from.new", kNewFrom);
    intentRecord::Change changes[2] = {
        {"123456.txt", kOldFrom, kNewFrom, platform::fileIdentity("123456.txt"), platform::fileIdentity("from.new")},
        {"901120.txt", kOldTo, kNewTo, platform::fileIdentity("901120.txt"), "1:2:3:4.5"}};
    const std::string whole = intentRecord::write(changes);
    ASSERT_EQ(std::rename("from.new", "123456.txt"), 0);
    std::string flipped = whole;
    flipped[whole.size() - 3] ^= 0x01;
    const std::pair<const char*, std::string> rows[] = {
        {"last byte cut", whole.substr(0, whole.size() - 1)}, {"a byte changed", flipped}, {"emptied", ""}};
    for (const auto& row : rows) {
        folder_.write(fileNames::intent(0), row.second);
        { bank::folder::Lock lock; }
        EXPECT_EQ(folder_.read("123456.txt"), kNewFrom) << row.first;
        EXPECT_EQ(folder_.read("901120.txt"), kOldTo) << row.first;
        EXPECT_EQ(folder_.read(fileNames::intent(0)), "<missing>") << row.first;
        const std::string aside = setAsideName();
        ASSERT_FALSE(aside.empty()) << row.first << ": dropped";
        EXPECT_EQ(folder_.read(aside), row.second) << row.first;
        unlink(aside.c_str());
    }
}

TEST_F(IntentRecord, ARecordOverPostingsMadeAfterItIsSetAsideAndChangesNothing) {
    const std::string deposited = "901120\r\n9011\r\n600\r\n";  // a confirmed deposit of 100 since
    struct Row {
        const char* name;
        std::string from, to;
    };
    const Row rows[] = {
        {"credit file changed since", kOldFrom, deposited},
        {"debit done, credit file changed since", kNewFrom, deposited},
        {"password changed since", "123456\r\nother\r\n100\r\n", kOldTo},
        {"an account file gone", kOldFrom, "<remove>"},
    };
    for (const Row& row : rows) {
        if (row.to == "<remove>") {
            folder_.write("123456.txt", row.from);
            folder_.write(fileNames::kIntent, kWhole);
            unlink("901120.txt");
            { bank::folder::Lock lock; }
            EXPECT_EQ(folder_.read("123456.txt"), row.from) << row.name;
            EXPECT_FALSE(setAsideName().empty()) << row.name;
            unlink(setAsideName().c_str());
            continue;
        }
        expectFate(row.name, kWhole, Fate::setAside, row.from, row.to);
    }
}

// Cut or with a byte changed, a record is never replayed: while both files
// hold what it read it may be dropped (or set aside), but once the debit is
// made it is always set aside, for the operator to settle.
TEST_F(IntentRecord, ATornRecordIsDroppedOnlyWhileNeitherFileShowsAChange) {
    std::vector<std::pair<std::string, std::string>> damaged;
    for (std::size_t length = 0; length < kWhole.size(); ++length) {
        damaged.push_back({"cut to " + std::to_string(length) + " bytes", kWhole.substr(0, length)});
    }
    for (std::size_t at = 0; at < kWhole.size(); ++at) {
        std::string flipped = kWhole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        damaged.push_back({"byte " + std::to_string(at) + " flipped", flipped});
    }
    for (const auto& row : damaged) {
        expectFate(row.first + ", debit made", row.second, Fate::setAside, kNewFrom, kOldTo);
        expectFate(row.first + ", credit made", row.second, Fate::setAside, kOldFrom, kNewTo);
        expectUntouched(row.first + ", nothing made", row.second);
    }
}

TEST_F(IntentRecord, AWholeRecordThatIsNotTwoAccountChangesIsSetAside) {
    const std::string longer = std::to_string(kOldFrom.size() + 1);
    const std::string shorter = std::to_string(kOldFrom.size() - 1);
    struct Row {
        const char* name;
        std::string record;
        Fate fate;
    };
    const Row rows[] = {
        {"frame length one more", "atm-transfer-intent 2\n" + std::to_string(kBody.size() + 1) + kWhole.substr(kWhole.find(' ', kWhole.find('\n'))), Fate::dropped},
        {"frame length one less", "atm-transfer-intent 2\n" + std::to_string(kBody.size() - 1) + kWhole.substr(kWhole.find(' ', kWhole.find('\n'))), Fate::dropped},
        {"old length one more", sealV2("123456.txt\n" + longer + "\n" + kBody.substr(kBody.find('\n', 11) + 1)), Fate::setAside},
        {"old length one less", sealV2("123456.txt\n" + shorter + "\n" + kBody.substr(kBody.find('\n', 11) + 1)), Fate::setAside},
        {"a name that starts with a dot", sealV2(change(".123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a name with a slash", sealV2(change("../123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a name that is no account file", sealV2(change("123456.dat", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"one file twice", sealV2(change("123456.txt", kOldFrom, kNewFrom) + change("123456.txt", kNewFrom, kNewFrom)), Fate::setAside},
        {"one file twice, both from what it holds", sealV2(change("123456.txt", kOldFrom, kNewFrom) + change("123456.txt", kOldFrom, "123456\r\n1234\r\n1000\r\n")), Fate::setAside},
        {"new content of another account", sealV2(change("123456.txt", kOldFrom, kNewTo) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"old content that is no account", sealV2(change("123456.txt", "garbage", kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a third file", sealV2(kBody + change("158100.txt", "158100\r\n1581\r\n2000\r\n", "158100\r\n1581\r\n1\r\n")), Fate::setAside},
        {"one file only", sealV2(change("123456.txt", kOldFrom, kNewFrom)), Fate::setAside},
        {"an empty body", sealV2(""), Fate::setAside},
        {"an older version without old contents", "atm-transfer-intent 1\n" + kWhole.substr(kWhole.find('\n') + 1), Fate::setAside},
        {"larger than any record", std::string(intentRecord::kMaxBytes + 1, 'x'), Fate::setAside},
        {"an empty file", "", Fate::setAside},
    };
    for (const Row& row : rows) expectFate(row.name, row.record, row.fate);
}

// A record that exists but cannot be read stops the machine, naming it,
// and nothing is posted.
TEST_F(IntentRecord, ARecordThatCannotBeReadStopsThePostingWithItsName) {
    const std::string expected = toGbk("银行文件无法使用：") + ".atm-transfer.intent\n";
    struct Row {
        const char* name;
        void (*make)();
        bool asNobody;
    };
    const Row rows[] = {
        {"a directory", [] { mkdir(".atm-transfer.intent", 0755); }, false},
        {"a symbolic link", [] { (void)!symlink("elsewhere", ".atm-transfer.intent"); }, false},
        {"a file its reader may not read", [] { chmod(".atm-transfer.intent", 0); }, true},
    };
    for (const Row& row : rows) {
        folder_.write("123456.txt", kOldFrom);
        folder_.write("901120.txt", kOldTo);
        folder_.write("elsewhere", kWhole);
        if (row.asNobody) {
            folder_.write(fileNames::kIntent, kWhole);
            chmod(".", 0777);
            chmod("123456.txt", 0666);
            chmod(fileNames::kLock, 0666);
        }
        row.make();
        const ChildResult r = runInChild(
            [] {
                accountFile::Record a = accountFile::Record{"123456", "1234", {}};
                bank::FolderEngine().deposit(a, decimal::Number());
                _exit(0);
            },
            [&] {
                if (row.asNobody && setuid(65534) != 0) _exit(98);
            });
        EXPECT_EQ(r.exitCode, 1) << row.name;
        EXPECT_EQ(r.err, expected) << row.name;
        EXPECT_EQ(folder_.read("123456.txt"), kOldFrom) << row.name;
        rmdir(".atm-transfer.intent");
        unlink(".atm-transfer.intent");
        unlink("elsewhere");
    }
}

// Recovery removes the bank's own temporary files and nothing else: a file of
// the older temporary form beside the accounts, an operator's file in the
// temporary folder.
TEST_F(IntentRecord, RecoveryRemovesOnlyTheBanksOwnTemporaryFiles) {
    folder_.write("123456.txt", kOldFrom);
    ASSERT_EQ(mkdir(fileNames::kTemporaryFolder, 0700), 0);
    folder_.write(".atm-temp/123456.txt.4242-0a1b2c3d.tmp", "left by a killed machine");
    folder_.write(".atm-temp/notes", "an operator's");
    folder_.write(".notes.txt.12-0a1b2c3d.tmp", "an operator's, in the older form");
    { bank::folder::Lock lock; }
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/notes .notes.txt.12-0a1b2c3d.tmp 123456.txt");
}

// A transfer never takes a record slot whose record a dead machine left
// (one that appeared after the accounts' lock looked for dead records): that
// record stays as it was for the recovery, and the transfer writes its own
// under another slot.
TEST_F(IntentRecord, ATransferNeverWritesOverARecordItsDeadOwnerLeft) {
    folder_.write("123456.txt", kOldFrom);
    folder_.write("901120.txt", kOldTo);
    const std::string left = intentRecord::seal("left by a dead machine");
    for (bool wholeBank : {false, true}) {
        {
            std::unique_ptr<bank::folder::Lock> whole(wholeBank ? new bank::folder::Lock : nullptr);
            std::unique_ptr<bank::folder::AccountLock> accounts(wholeBank ? nullptr : new bank::folder::AccountLock("123456", "901120"));
            folder_.write(fileNames::intent(0), left);
            accountFile::Record from{"123456", "1234", {}};
            decimal::Number one;
            bool negative = false;
            ASSERT_EQ(decimal::parse("1", one, negative), decimal::Parsed::exact);
            ASSERT_EQ(bank::FolderEngine().transfer(from, "901120", one), bank::Outcome::done);
        }
        EXPECT_EQ(folder_.read(fileNames::intent(0)), left) << (wholeBank ? "whole bank held" : "accounts held");
        unlink(fileNames::intent(0).c_str());
    }
    EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "98");
    EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, "502");
}

// Two machines transferring between the same two accounts in opposite
// directions at once: each takes the two accounts' locks in one order, so
// neither ever holds one while waiting for the other (the system would
// refuse such a wait, and the machine stop), and the money adds up.
TEST_F(IntentRecord, TransfersInOppositeDirectionsAtOnceNeverWaitInACircle) {
    folder_.write("123456.txt", kOldFrom);
    folder_.write("901120.txt", kOldTo);
    // No more than the smaller balance: a process that runs ahead of the
    // other never finds its account short.
    const int kEach = 100;
    std::vector<pid_t> children;
    for (const char* direction : {"123456>901120", "901120>123456"}) {
        const std::string from(direction, 6), to(direction + 7);
        const pid_t child = fork();
        if (child == 0) {
            decimal::Number one;
            bool negative = false;
            decimal::parse("1", one, negative);
            for (int i = 0; i < kEach; ++i) {
                accountFile::Record account{from, "", {}};
                if (bank::FolderEngine().transfer(account, to, one) != bank::Outcome::done) _exit(3);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a transferring process failed: " << status;
    }
    EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, "100");
    EXPECT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, "500");
}

// `check` tells why a record was set aside: a whole record whose account
// files have changed since, or a damaged one (torn, or no record at all),
// which must not be taken for the first.
TEST_F(IntentRecord, CheckTellsADamagedRecordSetAsideFromOneWhoseFilesChanged) {
    using Kind = bank::Finding::Kind;
    const std::string elsewhere = "123456\r\n1234\r\n55\r\n";
    struct Row {
        const char* name;
        std::string record, from;
        Kind kind;
    };
    const Row rows[] = {
        {"whole, its debit file changed since", kWhole, elsewhere, Kind::setAsideIntent},
        {"torn after its debit was made", kWhole.substr(0, kWhole.size() - 3), kNewFrom, Kind::damagedIntent},
        {"no record at all", "x", kOldFrom, Kind::damagedIntent},
    };
    for (const Row& row : rows) {
        folder_.write("123456.txt", row.from);
        folder_.write("901120.txt", kOldTo);
        folder_.write(fileNames::kIntent, row.record);
        { bank::folder::Lock lock; }
        const std::string aside = setAsideName();
        ASSERT_NE(aside, "") << row.name << ": not set aside";
        std::vector<Kind> told;
        bank::FolderBooks().check(
            [&told](const bank::Finding& f) {
                if (f.kind == Kind::setAsideIntent || f.kind == Kind::damagedIntent) told.push_back(f.kind);
            },
            nullptr);
        EXPECT_EQ(told, std::vector<Kind>{row.kind}) << row.name;
        unlink(aside.c_str());
    }
}

}  // namespace
