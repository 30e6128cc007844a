// The bank's books as the tests keep them: random scripted visits, what the
// screens confirmed, and the exact total of the account files.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "decimal.h"
#include "folder.h"

// One customer of the test bank.
struct Customer {
    const char* number;
    const char* password;
};
extern const Customer kCustomers[3];

// A script of `visits` whole visits (login, a few deposits, withdrawals,
// transfers and balance queries, card return), one after the other. Each
// amount is followed by "0", which the amount prompt takes when the amount
// is refused and the menu answers with 304 when it was accepted, so the
// script never loses its place.
std::string randomVisits(std::mt19937& random, int visits);
// The same with transfers and balance queries only, which move money but
// never bring any in or take any out.
std::string randomTransfers(std::mt19937& random, int visits);

// What a machine's screen (UTF-8) confirmed.
struct Confirmed {
    std::vector<decimal::Number> deposits;
    std::vector<decimal::Number> withdrawals;
    int transfers = 0;
    int ejected = 0;
};
// False when a confirmed amount does not read as an exact number.
bool confirmedOn(const std::string& screen, Confirmed& confirmed);

// Adds the deposits and takes off the withdrawals.
void post(decimal::Total& total, const Confirmed& confirmed);

// The exact sum of the balances in the folder's three account files; false
// when one of them is not a whole account in CR LF lines.
bool totalOfFiles(const ScratchFolder& folder, decimal::Total& total, std::string& why);

// What the journal holds of each machine ("host:pid"): per kind, the count
// of postings and their sum.
struct Journaled {
    int count = 0;
    decimal::Total sum;
};
using JournalOf = std::map<std::string, std::map<std::string, Journaled>>;

// Reads psql's unaligned rows of "SELECT machine, kind, amount::text FROM
// atm_journal"; false, with the line, when one does not read.
bool journalOf(const std::string& rows, JournalOf& journal, std::string& why);

// What differs between the journal and what each machine's screen
// confirmed (`screens` by "host:pid"): each machine's deposits, withdrawals
// and transfers, and lines of a machine that is not there. Empty when the
// two agree.
std::string journalDiffers(JournalOf journal, const std::map<std::string, Confirmed>& screens);
