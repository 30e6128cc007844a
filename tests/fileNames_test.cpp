// The bank's file names: each name the bank makes reads back as its kind,
// number, slot or target; names that only look like them (a number that may
// not name a file, a slot past the last or written otherwise, a temporary
// without its tail) are not the bank's, so that nothing of a user's is taken
// for a bank file, removed or replayed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databaseAddress.h"
#include "fileNames.h"

namespace {

using fileNames::Kind;

struct Row {
    const char* name;
    Kind kind;
    std::string number;
    int slot;
    std::string target;
};

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::other: return "other";
        case Kind::lock: return "lock";
        case Kind::moved: return "moved";
        case Kind::exportUnfinished: return "exportUnfinished";
        case Kind::temporaryFolder: return "temporaryFolder";
        case Kind::account: return "account";
        case Kind::unsafeAccount: return "unsafeAccount";
        case Kind::keptMark: return "keptMark";
        case Kind::tries: return "tries";
        case Kind::trying: return "trying";
        case Kind::intent: return "intent";
        case Kind::setAsideIntent: return "setAsideIntent";
        case Kind::temporary: return "temporary";
        case Kind::olderTemporary: return "olderTemporary";
    }
    return "?";
}

void expectParsed(const std::string& name, const Row& row) {
    const fileNames::Parsed parsed = fileNames::parse(name);
    EXPECT_STREQ(kindName(parsed.kind), kindName(row.kind)) << "row \"" << row.name << "\"";
    EXPECT_EQ(parsed.number, row.number) << "row \"" << row.name << "\"";
    EXPECT_EQ(parsed.slot, row.slot) << "row \"" << row.name << "\"";
    EXPECT_EQ(parsed.target, row.target) << "row \"" << row.name << "\"";
}

TEST(FileNames, EachNameReadsAsItsKindAndNothingElseIsTheBanks) {
    const std::string long200(200, '7');
    const std::string long201(201, '7');
    const std::vector<Row> rows = {
        // The bank's own fixed names.
        {".atm-bank.lock", Kind::lock, "", -1, ""},
        {".atm-bank.moved", Kind::moved, "", -1, ""},
        {".atm-export.unfinished", Kind::exportUnfinished, "", -1, ""},
        {".atm-temp", Kind::temporaryFolder, "", -1, ""},
        {".atm-bank.lock2", Kind::other, "", -1, ""},
        // Accounts: any number that may name a file.
        {"123456.txt", Kind::account, "123456", -1, ""},
        {"6222 0001.txt", Kind::account, "6222 0001", -1, ""},
        {"a.b.txt", Kind::account, "a.b", -1, ""},
        {".txt", Kind::other, "", -1, ""},
        {"123456.TXT", Kind::other, "", -1, ""},
        {"123456.txt~", Kind::other, "", -1, ""},
        {"notes", Kind::other, "", -1, ""},
        // Account-like names whose text may not name an account.
        {".123456.txt", Kind::unsafeAccount, ".123456", -1, ""},
        {"12:34.txt", Kind::unsafeAccount, "12:34", -1, ""},
        {"12\\34.txt", Kind::unsafeAccount, "12\\34", -1, ""},
        {"12\t34.txt", Kind::unsafeAccount, "12\t34", -1, ""},
        {"12\x7f" "34.txt", Kind::unsafeAccount, "12\x7f" "34", -1, ""},
        // Marks and counts of one card.
        {".123456.kept", Kind::keptMark, "123456", -1, ""},
        {".123456.tries", Kind::tries, "123456", -1, ""},
        {".123456.trying", Kind::trying, "123456", -1, ""},
        {"123456.kept", Kind::other, "", -1, ""},
        {"..kept", Kind::other, "", -1, ""},
        {".kept", Kind::other, "", -1, ""},
        {"..123456.kept", Kind::other, "", -1, ""},
        {".12:34.tries", Kind::other, "", -1, ""},
        {".123456.tries.bak", Kind::other, "", -1, ""},
        // Transfer records: the older single one and the slots.
        {".atm-transfer.intent", Kind::intent, "", -1, ""},
        {".atm-transfer.0.intent", Kind::intent, "", 0, ""},
        {".atm-transfer.15.intent", Kind::intent, "", 15, ""},
        {".atm-transfer.16.intent", Kind::other, "", -1, ""},
        {".atm-transfer.01.intent", Kind::other, "", -1, ""},
        {".atm-transfer.-1.intent", Kind::other, "", -1, ""},
        {".atm-transfer..intent", Kind::other, "", -1, ""},
        {".atm-transfer.100.intent", Kind::other, "", -1, ""},
        {".atm-transfer.intent.0a1b2c3d.stale", Kind::setAsideIntent, "", -1, ""},
        {".atm-transfer.intent.0A1B2C3D.stale", Kind::other, "", -1, ""},
        {".atm-transfer.intent.0a1b2c3.stale", Kind::other, "", -1, ""},
        {".atm-transfer.intent.0a1b2c3d.stale.x", Kind::other, "", -1, ""},
        // Temporary files, in their folder and (older versions) beside the
        // accounts.
        {".atm-temp/123456.txt.42-0a1b2c3d.tmp", Kind::temporary, "", -1, "123456.txt"},
        {".atm-temp/.atm-transfer.3.intent.7-ffffffff.tmp", Kind::temporary, "", -1, ".atm-transfer.3.intent"},
        {".atm-temp/123456.txt.-0a1b2c3d.tmp", Kind::other, "", -1, ""},
        {".atm-temp/123456.txt.42-0a1b2c3.tmp", Kind::other, "", -1, ""},
        {".atm-temp/.42-0a1b2c3d.tmp", Kind::other, "", -1, ""},
        {".atm-temp/notes.txt", Kind::other, "", -1, ""},
        {".123456.txt.42-0a1b2c3d.tmp", Kind::olderTemporary, "", -1, ""},
        {"123456.txt.42-0a1b2c3d.tmp", Kind::other, "", -1, ""},
        {"..42-0a1b2c3d.tmp", Kind::other, "", -1, ""},
        {"", Kind::other, "", -1, ""},
    };
    for (const Row& row : rows) expectParsed(row.name, row);
    // The longest number that may name a file, and one byte more.
    expectParsed(long200 + ".txt", {"<200 digits>.txt", Kind::account, long200, -1, ""});
    expectParsed(long201 + ".txt", {"<201 digits>.txt", Kind::unsafeAccount, long201, -1, ""});
    expectParsed("." + long200 + ".kept", {".<200 digits>.kept", Kind::keptMark, long200, -1, ""});
    expectParsed("." + long201 + ".kept", {".<201 digits>.kept", Kind::other, "", -1, ""});
}

TEST(FileNames, EveryMadeNameReadsBackAsWhatItWasMadeFor) {
    for (const std::string& number : std::vector<std::string>{"123456", "6222 0001", std::string(200, '9')}) {
        expectParsed(fileNames::accountFile(number), {"accountFile", Kind::account, number, -1, ""});
        expectParsed(fileNames::keptMark(number), {"keptMark", Kind::keptMark, number, -1, ""});
        expectParsed(fileNames::tries(number), {"tries", Kind::tries, number, -1, ""});
        expectParsed(fileNames::trying(number), {"trying", Kind::trying, number, -1, ""});
        const std::string target = fileNames::accountFile(number);
        expectParsed(fileNames::temporaryFor(target), {"temporaryFor", Kind::temporary, "", -1, target});
    }
    for (int slot = 0; slot < fileNames::kIntentSlots; ++slot) {
        expectParsed(fileNames::intent(slot), {"intent", Kind::intent, "", slot, ""});
        const std::string target = fileNames::intent(slot);
        expectParsed(fileNames::temporaryFor(target), {"temporaryFor(intent)", Kind::temporary, "", -1, target});
    }
    expectParsed(fileNames::setAsideIntent(), {"setAsideIntent", Kind::setAsideIntent, "", -1, ""});
    EXPECT_NE(fileNames::setAsideIntent(), fileNames::setAsideIntent());
    EXPECT_NE(fileNames::temporaryFor("1.txt"), fileNames::temporaryFor("1.txt"));
}

}  // namespace

namespace {

// The mark of a folder moved into a database, as an older version wrote it,
// names the database as ATM_BANK takes it; a mark in today's form is read as
// it is.
TEST(MovedMark, AnOlderMarkReadsAsAnAddress) {
    struct Row {
        const char* name;
        std::string mark, address;
    };
    const Row rows[] = {
        {"the defaults", "host=(default) port=(default) dbname=atm", "postgresql:///atm"},
        {"host and port", "host=db.example port=5433 dbname=atm", "postgresql://db.example:5433/atm"},
        {"a socket folder", "host=/tmp/pg port=(default) dbname=bank", "postgresql:///bank?host=%2Ftmp%2Fpg"},
        {"today's form", "postgresql:///atm", "postgresql:///atm"},
        {"anything else", "host=x", "host=x"},
    };
    for (const Row& row : rows) EXPECT_EQ(bank::databaseUriOfMark(row.mark), row.address) << row.name;
}

}  // namespace
