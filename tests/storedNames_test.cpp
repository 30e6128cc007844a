// The words the database engine stores for a posting's kind and a write's
// kind and outcome: banks' databases and atm_admin's history hold them, so
// each meaning must read back from exactly its word, and a word that is
// none of them must be refused rather than read as some meaning.
#include <gtest/gtest.h>

#include <string>

#include "storedNames.h"

namespace {

// One expected pair. `name` only labels failures and may differ from `stored`: the row "import" is
// stored as "add".
template <typename Meaning>
struct Word {
    const char* name;
    Meaning meaning;
    const char* stored;
};

// Taking the array by reference lets the compiler deduce Meaning and N, so a table of any length
// fits without a size to keep in step.
template <typename Meaning, std::size_t N>
void expectRoundTrips(const Word<Meaning> (&rows)[N]) {
    for (const Word<Meaning>& row : rows) {
        EXPECT_STREQ(bank::storedText(row.meaning), row.stored) << row.name;
        // Starts at -1 so that a fromStored which returns true without setting it fails the
        // comparison below instead of passing by chance.
        Meaning back = static_cast<Meaning>(-1);
        EXPECT_TRUE(bank::fromStored(row.stored, back)) << row.name;
        EXPECT_EQ(back, row.meaning) << row.name;
    }
}

TEST(StoredNames, EveryMeaningRoundTripsThroughItsWord) {
    using bank::PostingKind;
    using bank::WriteKind;
    using bank::WriteOutcome;
    // The tables are written out by hand, so an enumerator added later is covered only once it has
    // a row.
    const Word<PostingKind> postings[] = {
        {"deposit", PostingKind::deposit, "deposit"},
        {"withdrawal", PostingKind::withdraw, "withdraw"},
        {"transfer", PostingKind::transfer, "transfer"},
    };
    const Word<WriteKind> writes[] = {
        {"password try", WriteKind::passwordTry, "try"},   {"import", WriteKind::add, "add"},
        {"password set", WriteKind::password, "password"}, {"release", WriteKind::release, "release"},
        {"retirement", WriteKind::retire, "retire"},
    };
    const Word<WriteOutcome> outcomes[] = {
        {"done", WriteOutcome::done, "done"},          {"right try", WriteOutcome::right, "right"},
        {"wrong try", WriteOutcome::wrong, "wrong"},   {"missing account", WriteOutcome::missing, "missing"},
        {"kept card", WriteOutcome::kept, "kept"},     {"card kept now", WriteOutcome::confiscated, "confiscated"},
    };
    expectRoundTrips(postings);
    expectRoundTrips(writes);
    expectRoundTrips(outcomes);
}

TEST(StoredNames, AWordOfNoMeaningIsRefused) {
    struct Row {
        const char* name;
        // A std::string because the row with a NUL needs its length: five bytes are kept, where a
        // plain literal would be cut to "done", a valid outcome.
        std::string stored;
    };
    const Row rows[] = {
        {"empty", ""},
        {"capitalised", "Deposit"},
        {"trailing space", "withdraw "},
        {"the history's word for a withdrawal", "withdrawal"},
        {"the history's word for a transfer", "transfer in"},
        {"a prefix", "con"},
        {"with a NUL", std::string("done\0", 5)},
        {"unknown", "refund"},
    };
    for (const Row& row : rows) {
        // Each variable starts as a real meaning and must still hold it after the refusal:
        // fromStored leaves its output alone when it returns false.
        bank::PostingKind posting = bank::PostingKind::transfer;
        bank::WriteKind write = bank::WriteKind::retire;
        bank::WriteOutcome outcome = bank::WriteOutcome::confiscated;
        EXPECT_FALSE(bank::fromStored(row.stored, posting)) << row.name;
        EXPECT_FALSE(bank::fromStored(row.stored, write)) << row.name;
        EXPECT_FALSE(bank::fromStored(row.stored, outcome)) << row.name;
        EXPECT_EQ(posting, bank::PostingKind::transfer) << row.name;
        EXPECT_EQ(write, bank::WriteKind::retire) << row.name;
        EXPECT_EQ(outcome, bank::WriteOutcome::confiscated) << row.name;
    }
    // Each table's words belong to it alone.
    bank::PostingKind posting = bank::PostingKind::deposit;
    bank::WriteKind write = bank::WriteKind::add;
    // These words are valid elsewhere: "try" is a write's kind, "done" an outcome and "deposit" a
    // posting's kind. The type of the second argument chooses the table.
    EXPECT_FALSE(bank::fromStored("try", posting));
    EXPECT_FALSE(bank::fromStored("done", posting));
    EXPECT_FALSE(bank::fromStored("deposit", write));
}

}  // namespace
