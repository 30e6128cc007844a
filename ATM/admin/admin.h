// The commands of atm_admin, the bank operator's tool, on the books of either
// engine (bankBooks.h). Each answers its exit status (0 done, 1 refused or
// found problems) and says what it did or why not, naming what the engine's
// refusal names; a refused command changes nothing.
#pragma once

#include <string>

#include "adminTable.h"
#include "bankBooks.h"
#include "decimal.h"

namespace admin {

constexpr int kDone = 0;
constexpr int kRefused = 1;

// Makes `folder` the current folder, where a folder bank's commands work.
int enterFolder(const std::string& folder);
// A new account of `number` with the balance `balance` (an amount the machine
// accepts) and a password asked for twice.
int open(bank::Books& books, const std::string& number, const std::string& balance);
// A new password, asked for twice, for an existing account; the balance stays.
int passwd(bank::Books& books, const std::string& number);
// Every account (number, balance, stored or bare password, kept card), then
// the bank's exact total, in `form`.
int list(bank::Books& books, adminTable::Form form);
// Every problem of the bank; 1 when there is one. Changes nothing.
int check(bank::Books& books);
// Every bare password replaced by its stored form.
int upgrade(bank::Books& books);
// The kept card of `number` given back.
int release(bank::Books& books, const std::string& number);

// One unresolved posting, as check says it: its id, when, which machine,
// account, kind and amount, and whether the journal holds it.
void sayUnresolved(const bank::Unresolved& one);

// Whether the machine takes `number` at its account prompt: one word it reads
// whole, and a number that may name a file.
bool machineTakes(const std::string& number);
// A number given on the command line that does not look like a card number,
// refused with its reason (kRefused): one the machine does not take; a
// `fresh` one (a new account's) must be digits only. kDone when it looks like
// one. (One that begins with "-", a mistyped switch, is the command line's
// usage error, taken before.)
int refuseNumber(const std::string& number, bool fresh);
// Whether `word` is an amount the machine accepts as a balance.
bool acceptedAmount(const std::string& word, decimal::Number& amount);
// A new password typed twice, under the machine's rule for a new password:
// both the same, not empty, and not longer than any password may be. kRefused (with the
// reason said) otherwise.
int newPassword(std::string& password);

}  // namespace admin
