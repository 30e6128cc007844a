// The tables of `list` and `history`: at a terminal a header and aligned
// columns; with --csv comma-separated values for programs (RFC 4180: CR LF
// line ends, a field holding a comma, a quote or a line end in quotes, each
// quote doubled), under a header of English names that is never translated.
// Neither form is taken when the output goes elsewhere without --csv: the
// commands then write their plain lines.
#pragma once

#include <string>
#include <vector>

#include "bankBooks.h"
#include "decimal.h"
#include "language.h"
#include "visibleText.h"

namespace adminTable {

enum class Form {
    plain,    // the command's own lines
    aligned,  // a header and columns, for a person at a terminal
    csv,      // for programs
};

// csv when asked for; aligned when standard output is a terminal; plain
// otherwise.
Form chosen(bool csvAsked);

// A column: its name in CSV, its heading at a terminal, and whether its
// cells are aligned to the right (amounts).
struct Column {
    const char* csvName;
    language::Text heading;
    bool right = false;
};

// A cell: what a person sees (one of the tool's texts, or bytes with their
// control characters made visible) and what a program gets (bytes as they
// are).
struct Cell {
    bool text;
    std::string shown;
    std::string csv;
};
inline Cell plainCell(const std::string& bytes) { return {false, visibleText::of(bytes), bytes}; }
inline Cell textCell(const language::Text& text, const std::string& csv) { return {true, language::pick(text), csv}; }

// One field of a CSV line as RFC 4180 writes it.
std::string csvField(const std::string& value);

// Writes the columns' header and the rows on standard output in `form`
// (aligned or csv). Each row has a cell for each column.
void write(Form form, const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows);

// One account as `list` shows it.
struct Account {
    std::string number;
    decimal::Number balance;
    bool stored;  // the password is in stored form (else bare)
    bool kept;    // the card is kept
};

// `list`'s output, the same on both engines: each account, then (not in
// CSV) the count and the exact total. Plain: "NUMBER  BALANCE  FORM[  KEPT]".
void writeAccounts(Form form, const std::vector<Account>& accounts);

// `history`'s output. Plain: "TIME  KIND  AMOUNT  [OTHER  ]BALANCE  MACHINE".
void writeHistory(Form form, const std::vector<bank::JournalLine>& lines);

}  // namespace adminTable
