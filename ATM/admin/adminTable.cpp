/*
 * Writes accounts and postings in one of three forms. writeAccounts and writeHistory write the
 * plain form themselves, line by line through say(); for the other two they build columns and rows
 * and hand them to write(), which passes CSV to writeCsv or measures the columns and calls
 * writeAligned for each line. A cell carries its screen text and its CSV bytes side by side, so
 * the same rows serve both forms. write() treats whatever is not csv as aligned, so callers deal
 * with plain before calling it.
 */
#include "adminTable.h"

#include <algorithm>
#include <iostream>

#include "adminDatabaseText.h"
#include "adminOutput.h"
#include "adminText.h"
#include "platform.h"

namespace adminTable {

Form chosen(bool csvAsked) {
    // The request wins over the terminal test, so --csv gives CSV on a screen too.
    if (csvAsked) return Form::csv;
    return platform::stdoutIsTerminal() ? Form::aligned : Form::plain;
}

std::string csvField(const std::string& value) {
    // A value with none of these four characters goes out bare. Otherwise it is wrapped and its
    // quotes doubled: a"b becomes "a""b", while a,b becomes "a,b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// Takes each cell's csv bytes, never its shown text, and collects the whole table in memory before
// writing it in one go.
void writeCsv(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) out += (i == 0 ? "" : ",") + csvField(columns[i].csvName);
    out += "\r\n";
    for (const std::vector<Cell>& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) out += (i == 0 ? "" : ",") + csvField(row[i].csv);
        out += "\r\n";
    }
    std::cout << out << std::flush;
}

std::size_t widthOf(const Cell& cell) { return cell.text ? language::columns(cell.shown) : cell.shown.size(); }

// One line of aligned cells, two spaces apart, the last one unpadded when it
// is aligned to the left, and empty cells at the end left out. The width of a text is its columns
// (language::columns: a Chinese character takes two), of other bytes their count.
void writeAligned(const std::vector<Cell>& cells, const std::vector<Column>& columns,
                  const std::vector<std::size_t>& widths) {
    // Nothing after the last cell that shows something: no trailing spaces.
    std::size_t end = cells.size();
    while (end > 0 && cells[end - 1].shown.empty()) --end;
    for (std::size_t i = 0; i < end; ++i) {
        // The smaller of the two widths is subtracted because the sizes are unsigned: a cell wider
        // than its column gets no gap instead of a huge one. In a column 7 wide, a cell of 3 gets
        // 4 spaces.
        const std::string gap(widths[i] - std::min(widths[i], widthOf(cells[i])), ' ');
        const bool last = i + 1 == end;
        std::string before = i == 0 ? "" : "  ";
        if (columns[i].right) before += gap;
        // Flushed so that the padding is out before platform::writeOut writes the text that
        // follows it.
        std::cout << before << std::flush;
        if (cells[i].text) {
            platform::writeOut(cells[i].shown);
        } else {
            std::cout << cells[i].shown;
        }
        // A left-aligned cell is padded after its text, and only when another cell follows; a
        // right-aligned one had its gap put in front.
        if (!columns[i].right && !last) std::cout << gap;
    }
    std::cout << std::endl;
}

}  // namespace

// Aligned output needs two passes, since no line can be padded until the widest cell of each
// column is known. The heading counts as a cell, so a table without rows still gets its header
// line.
void write(Form form, const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows) {
    if (form == Form::csv) {
        writeCsv(columns, rows);
        return;
    }
    std::vector<Cell> header;
    for (const Column& column : columns) header.push_back({true, language::pick(column.heading), column.csvName});
    std::vector<std::size_t> widths(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        widths[i] = widthOf(header[i]);
        // row[i] is not checked, so a row with fewer cells than there are columns would be read
        // past its end.
        for (const std::vector<Cell>& row : rows) widths[i] = std::max(widths[i], widthOf(row[i]));
    }
    writeAligned(header, columns, widths);
    for (const std::vector<Cell>& row : rows) writeAligned(row, columns, widths);
}

namespace {

using namespace adminText;
using namespace adminOutput;

// Whatever is not one of the three kinds named here reads as an incoming transfer on the screen;
// CSV keeps the kind's own bytes.
const language::Text& kindText(const std::string& kind) {
    if (kind == "deposit") return adminText::kDeposit;
    if (kind == "withdraw") return adminText::kWithdrawal;
    if (kind == "transfer out") return adminText::kTransferOut;
    return adminText::kTransferIn;
}

}  // namespace

void writeAccounts(Form form, const std::vector<Account>& accounts) {
    // Added up before the forms part, because plain and aligned both end with the total line; only
    // CSV leaves without it.
    decimal::Total total;
    for (const Account& one : accounts) total.add(one.balance);
    if (form == Form::plain) {
        for (const Account& one : accounts) {
            const std::string columns = one.number + "  " + decimal::format(one.balance) + "  ";
            if (one.kept) {
                say({as(columns), zh(one.stored ? kStored : kBare), as("  "), zh(kKept)});
            } else {
                say({as(columns), zh(one.stored ? kStored : kBare)});
            }
        }
    } else {
        // The order here must match the order of the cells pushed below: write() pairs them by
        // position alone.
        const std::vector<Column> columns = {
            {"number", kHeadNumber}, {"balance", kHeadBalance, true}, {"password", kHeadPassword}, {"kept", kHeadCard}};
        static constexpr language::Text kNotKept = {"", ""};
        std::vector<std::vector<Cell>> rows;
        for (const Account& one : accounts) {
            // The screen shows the balance as the machine does; a program
            // gets it as exact plain decimal.
            rows.push_back({plainCell(one.number),
                            {false, decimal::format(one.balance), decimal::text(one.balance)},
                            textCell(one.stored ? kStored : kBare, one.stored ? "stored" : "bare"),
                            textCell(one.kept ? kKept : kNotKept, one.kept ? "yes" : "no")});
        }
        write(form, columns, rows);
        // Leaves before the total line, so that a program reads nothing but the header and one
        // record per account.
        if (form == Form::csv) return;
    }
    say({zh(kListHead), as(std::to_string(accounts.size())), zh(kListMiddle), as(total.text())});
}

void writeHistory(Form form, const std::vector<bank::JournalLine>& lines) {
    if (form == Form::plain) {
        for (const bank::JournalLine& line : lines) {
            // The server's fields with their control characters made visible.
            say({as(visibleText::of(line.time) + "  "), zh(kindText(line.kind)), as("  " + visibleText::of(line.amount) + "  "),
                 as(line.counterparty.empty() ? "" : visibleText::of(line.counterparty) + "  "),
                 as(visibleText::of(line.balance + "  " + line.machine + "  " + line.posting))});
        }
        return;
    }
    // Amount and balance arrive as text and are not formatted again, so CSV gets their bytes
    // unchanged; as above, columns and cells pair by position.
    const std::vector<Column> columns = {{"time", kHeadTime},          {"kind", kHeadKind},
                                         {"amount", kHeadAmount, true}, {"other", kHeadOther},
                                         {"balance", kHeadBalance, true}, {"machine", kHeadMachine},
                                         {"posting", kHeadPosting}};
    std::vector<std::vector<Cell>> rows;
    for (const bank::JournalLine& line : lines) {
        rows.push_back({plainCell(line.time), textCell(kindText(line.kind), line.kind), plainCell(line.amount),
                        plainCell(line.counterparty), plainCell(line.balance), plainCell(line.machine),
                        plainCell(line.posting)});
    }
    write(form, columns, rows);
}

}  // namespace adminTable
