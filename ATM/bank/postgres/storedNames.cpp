// One table a meaning: the word stored for each value, read both ways.
#include "storedNames.h"

#include <cstddef>

namespace bank {

namespace {

// Turns three enums into the words stored for them and back again. Each enum has one table pairing
// a value with its word, and both directions scan that same table, so a word written by storedText
// reads back as the value it came from. The public overloads only pick the table, by the type of
// their argument, and leave the search to the two templates.
template <typename Meaning>
struct Named {
    Meaning meaning;
    const char* text;
};

const Named<PostingKind> kPostingKinds[] = {
    {PostingKind::deposit, "deposit"},
    {PostingKind::withdraw, "withdraw"},
    {PostingKind::transfer, "transfer"},
};

// The stored word need not match the enumerator: passwordTry is "try", while "password" belongs to
// WriteKind::password.
const Named<WriteKind> kWriteKinds[] = {
    {WriteKind::passwordTry, "try"}, {WriteKind::add, "add"},         {WriteKind::password, "password"},
    {WriteKind::release, "release"}, {WriteKind::retire, "retire"},
};

const Named<WriteOutcome> kWriteOutcomes[] = {
    {WriteOutcome::done, "done"},       {WriteOutcome::right, "right"}, {WriteOutcome::wrong, "wrong"},
    {WriteOutcome::missing, "missing"}, {WriteOutcome::kept, "kept"},   {WriteOutcome::confiscated, "confiscated"},
};

// Every value has its row: the empty word is never reached.
template <typename Meaning, std::size_t N>
const char* textIn(const Named<Meaning> (&table)[N], Meaning meaning) {
    for (const Named<Meaning>& row : table) {
        if (row.meaning == meaning) return row.text;
    }
    // An enumerator added without a row still compiles and would end here.
    return "";
}

template <typename Meaning, std::size_t N>
bool meaningIn(const Named<Meaning> (&table)[N], const std::string& text, Meaning& into) {
    // The comparison is exact, case included: "Deposit" or an empty word matches no row.
    for (const Named<Meaning>& row : table) {
        if (text == row.text) {
            into = row.meaning;
            return true;
        }
    }
    return false;
}

}  // namespace

const char* storedText(PostingKind kind) { return textIn(kPostingKinds, kind); }
const char* storedText(WriteKind kind) { return textIn(kWriteKinds, kind); }
const char* storedText(WriteOutcome outcome) { return textIn(kWriteOutcomes, outcome); }

bool fromStored(const std::string& text, PostingKind& into) { return meaningIn(kPostingKinds, text, into); }
bool fromStored(const std::string& text, WriteKind& into) { return meaningIn(kWriteKinds, text, into); }
bool fromStored(const std::string& text, WriteOutcome& into) { return meaningIn(kWriteOutcomes, text, into); }

}  // namespace bank
