/*
 * Generates random scripts of customer visits and checks what they leave behind from three sides:
 * the screen text, the account files and the journal. The scripts draw on a fixed set of three
 * customers, and the file total is taken over the same three. Amounts read off a screen are
 * gathered into a Confirmed, which can then be posted to an expected total or compared with the
 * journal rows of the same machine. Sums go through decimal::Total, and a text that does not parse
 * as exact makes the reading function return false.
 */
#include "ledger.h"

#include "decimal.h"
#include "screenText.h"

#include <sstream>

// The number is typed at login, names the account file (123456 is kept in 123456.txt) and must
// match the number inside it.
const Customer kCustomers[3] = {{"123456", "1234"}, {"901120", "8888"}, {"158100", "abc"}};

namespace {

using screenText::kDeposited;
using screenText::kWithdrawn;
using screenText::kTransferred;
using screenText::kEjected;

// Amounts a customer might try: exact ones, ones too precise for six digits
// (alone or in the resulting balance), negative and garbled ones.
const char* const kAmounts[] = {"0.1", "0.01", "33.33", "99999.9", "5e5", "0.001", "123456", "2.5",
                                "50",  "1e8",  "1234567", "-1",    "-0",  "1,000", "0x20",   "100.0001"};

// The divisor follows the size of the table, so amounts can be added freely, but doing so changes
// the script a given seed produces.
std::string pick(std::mt19937& random) {
    return kAmounts[random() % (sizeof kAmounts / sizeof kAmounts[0])];
}


// Appends to out without clearing it and stops at the first amount that is not exact, so after
// false out holds just the amounts before that one.
bool amountsAfter(const std::string& screen, const std::string& label, std::vector<decimal::Number>& out) {
    for (std::size_t at = screen.find(label); at != std::string::npos; at = screen.find(label, at + 1)) {
        const std::size_t begin = at + label.size();
        // On a last line without a newline end is npos, and substr then takes the rest of the
        // screen.
        const std::size_t end = screen.find('\n', begin);
        decimal::Number n;
        bool negative = false;
        if (decimal::parse(screen.substr(begin, end - begin), n, negative) != decimal::Parsed::exact) return false;
        out.push_back(n);
    }
    return true;
}

int count(const std::string& screen, const std::string& text) {
    int n = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

namespace {

// Draws solely from the generator passed in, so the same generator state gives the same script.
std::string visits(std::mt19937& random, int count, bool transfersOnly) {
    std::string script;
    for (int v = 0; v < count; ++v) {
        const int me = static_cast<int>(random() % 3);
        script += std::string(kCustomers[me].number) + "\n" + kCustomers[me].password + "\n";
        const int operations = 1 + static_cast<int>(random() % 5);
        for (int op = 0; op < operations; ++op) {
            // With transfersOnly the choice is 2 or 3, so about half the operations are still the
            // plain "3" entry, which carries no amount.
            switch (transfersOnly ? 2 + random() % 2 : random() % 4) {
                case 0:
                    script += "1\n" + pick(random) + "\n0\n";
                    break;
                case 1:
                    script += "2\n" + pick(random) + "\n0\n";
                    break;
                case 2: {
                    // Adding 1 or 2 modulo 3 never gives me again: for me = 2 the result is 0 or
                    // 1.
                    const int other = (me + 1 + static_cast<int>(random() % 2)) % 3;
                    script += std::string("4\n") + kCustomers[other].number + "\n" + pick(random) + "\n0\n";
                    break;
                }
                default:
                    script += "3\n";
                    break;
            }
        }
        script += "6\n";
    }
    return script;
}

}  // namespace

std::string randomVisits(std::mt19937& random, int count) { return visits(random, count, false); }

std::string randomTransfers(std::mt19937& random, int count) { return visits(random, count, true); }

// The two counts are overwritten but the amounts are appended, so each screen needs a fresh
// Confirmed. If a deposit does not read, the withdrawals are not looked at.
bool confirmedOn(const std::string& screen, Confirmed& confirmed) {
    confirmed.transfers = count(screen, kTransferred);
    confirmed.ejected = count(screen, kEjected);
    return amountsAfter(screen, kDeposited, confirmed.deposits) &&
           amountsAfter(screen, kWithdrawn, confirmed.withdrawals);
}

// Transfers are left out because they move money between accounts and leave the total as it was.
void post(decimal::Total& total, const Confirmed& confirmed) {
    for (const decimal::Number& n : confirmed.deposits) total.add(n);
    for (decimal::Number n : confirmed.withdrawals) {
        // Works on a copy, so the confirmed amounts stay positive; a zero gets no minus sign.
        n.negative = n.coefficient != 0;
        total.add(n);
    }
}

// On false, why names the account at fault and total already includes the accounts before it, so
// it must not be used.
bool totalOfFiles(const ScratchFolder& folder, decimal::Total& total, std::string& why) {
    for (const Customer& c : kCustomers) {
        AccountLines lines = splitAccountFile(folder.read(std::string(c.number) + ".txt"));
        decimal::Number n;
        bool negative = false;
        if (!lines.crlf || lines.number != c.number ||
            decimal::parse(lines.balance, n, negative) != decimal::Parsed::exact) {
            why = std::string(c.number) + ".txt is not a whole account: " + folder.read(std::string(c.number) + ".txt");
            return false;
        }
        if (n.negative) {
            why = std::string(c.number) + " went below zero: " + lines.balance;
            return false;
        }
        total.add(n);
    }
    return true;
}

// Each row is machine|kind|amount, grouped by the first two. An empty line has no fields and is
// refused, while empty input gives true and adds nothing.
bool journalOf(const std::string& rows, JournalOf& journal, std::string& why) {
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        decimal::Number amount;
        bool negative = false;
        if (fields.size() != 3 || decimal::parse(fields[2], amount, negative) != decimal::Parsed::exact) {
            why = "a journal line that does not read: " + line;
            return false;
        }
        Journaled& kind = journal[fields[0]][fields[1]];
        ++kind.count;
        kind.sum.add(amount);
    }
    return true;
}

// Returns an empty string when screens and journal agree. The journal is taken by value because
// the comparison inserts missing entries and erases the machines it has dealt with.
std::string journalDiffers(JournalOf journal, const std::map<std::string, Confirmed>& screens) {
    std::ostringstream differs;
    for (const auto& one : screens) {
        const Confirmed& confirmed = one.second;
        std::map<std::string, Journaled>& lines = journal[one.first];
        decimal::Total deposits, withdrawals;
        for (const decimal::Number& n : confirmed.deposits) deposits.add(n);
        for (const decimal::Number& n : confirmed.withdrawals) withdrawals.add(n);
        const struct {
            const char* kind;
            int count;
            std::string sum;
        } shown[] = {{"deposit", static_cast<int>(confirmed.deposits.size()), deposits.text()},
                     {"withdraw", static_cast<int>(confirmed.withdrawals.size()), withdrawals.text()},
                     {"transfer", confirmed.transfers, ""}};
        for (const auto& kind : shown) {
            const Journaled& held = lines[kind.kind];
            // Transfers have an empty sum, since the screens yield just their number, so for them
            // the count alone is compared.
            if (held.count != kind.count || (!kind.sum.empty() && held.sum.text() != kind.sum)) {
                differs << one.first << " " << kind.kind << ": the screen confirmed " << kind.count << " ("
                        << kind.sum << "), the journal holds " << held.count << " (" << held.sum.text() << ")\n";
            }
        }
        // Comes last in the loop body because lines refers into this entry; what remains after the
        // loop belongs to machines without a screen.
        journal.erase(one.first);
    }
    for (const auto& other : journal) differs << "journal lines of a machine that was not in the crowd: " << other.first << "\n";
    return differs.str();
}
