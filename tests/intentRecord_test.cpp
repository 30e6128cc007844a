// The transfer's intent record as the next taker of the bank lock finds it:
// a whole record is completed while each file holds its old or its new
// content (bare passwords included, as hand-made files have them); a torn
// one is dropped; one that no longer applies, or is not two account changes,
// is set aside and both files are left alone; one that cannot be read stops
// the machine with a message naming it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bank.h"
#include "childRun.h"
#include "fileNames.h"
#include "gbk.h"
#include "intentRecord.h"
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
const std::string kBody = change("123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo);
const std::string kWhole = intentRecord::seal(kBody);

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
        { bank::Lock lock; }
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
    std::string setAsideName() const {
        std::string listing = folder_.listing() + " ";
        for (std::size_t at = 0, end; (end = listing.find(' ', at)) != std::string::npos; at = end + 1) {
            const std::string name = listing.substr(at, end - at);
            if (fileNames::isSetAsideIntent(name)) return name;
        }
        return "";
    }
};

TEST_F(IntentRecord, AWholeRecordIsCompletedWhileEachFileHoldsItsOldOrNewContent) {
    expectFate("both old", kWhole, Fate::replayed);
    expectFate("debit done, credit not", kWhole, Fate::replayed, kNewFrom, kOldTo);
    expectFate("both done", kWhole, Fate::replayed, kNewFrom, kNewTo);
    // The writer's own record reads as the hand-made one.
    intentRecord::Change changes[2] = {{"123456.txt", kOldFrom, kNewFrom}, {"901120.txt", kOldTo, kNewTo}};
    EXPECT_EQ(intentRecord::write(changes), kWhole);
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
            { bank::Lock lock; }
            EXPECT_EQ(folder_.read("123456.txt"), row.from) << row.name;
            EXPECT_FALSE(setAsideName().empty()) << row.name;
            unlink(setAsideName().c_str());
            continue;
        }
        expectFate(row.name, kWhole, Fate::setAside, row.from, row.to);
    }
}

TEST_F(IntentRecord, ATornRecordIsDroppedWhereverItIsCut) {
    for (std::size_t length = 0; length < kWhole.size(); ++length) {
        expectFate("cut to " + std::to_string(length) + " bytes", kWhole.substr(0, length), Fate::dropped);
    }
}

TEST_F(IntentRecord, NoFlippedByteIsEverReplayed) {
    for (std::size_t at = 0; at < kWhole.size(); ++at) {
        std::string flipped = kWhole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        expectFate("byte " + std::to_string(at) + " flipped", flipped, Fate::dropped);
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
        {"frame length one more", "atm-transfer-intent 2\n" + std::to_string(kBody.size() + 1) + kWhole.substr(kWhole.find(' ')), Fate::dropped},
        {"frame length one less", "atm-transfer-intent 2\n" + std::to_string(kBody.size() - 1) + kWhole.substr(kWhole.find(' ')), Fate::dropped},
        {"old length one more", intentRecord::seal("123456.txt\n" + longer + "\n" + kBody.substr(kBody.find('\n', 11) + 1)), Fate::setAside},
        {"old length one less", intentRecord::seal("123456.txt\n" + shorter + "\n" + kBody.substr(kBody.find('\n', 11) + 1)), Fate::setAside},
        {"a name that starts with a dot", intentRecord::seal(change(".123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a name with a slash", intentRecord::seal(change("../123456.txt", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a name that is no account file", intentRecord::seal(change("123456.dat", kOldFrom, kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"one file twice", intentRecord::seal(change("123456.txt", kOldFrom, kNewFrom) + change("123456.txt", kNewFrom, kNewFrom)), Fate::setAside},
        {"new content of another account", intentRecord::seal(change("123456.txt", kOldFrom, kNewTo) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"old content that is no account", intentRecord::seal(change("123456.txt", "garbage", kNewFrom) + change("901120.txt", kOldTo, kNewTo)), Fate::setAside},
        {"a third file", intentRecord::seal(kBody + change("158100.txt", "158100\r\n1581\r\n2000\r\n", "158100\r\n1581\r\n1\r\n")), Fate::setAside},
        {"one file only", intentRecord::seal(change("123456.txt", kOldFrom, kNewFrom)), Fate::setAside},
        {"an empty body", intentRecord::seal(""), Fate::setAside},
        {"an older version without old contents", "atm-transfer-intent 1\n" + kWhole.substr(kWhole.find('\n') + 1), Fate::setAside},
        {"larger than any record", std::string(intentRecord::kMaxBytes + 1, 'x'), Fate::setAside},
        {"an empty file", "", Fate::dropped},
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
                bank::deposit(a, decimal::Number());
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
    { bank::Lock lock; }
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/notes .notes.txt.12-0a1b2c3d.tmp 123456.txt");
}

}  // namespace
