// The arithmetic of a posting, shared by the engines: what a balance becomes
// and when a posting is refused, on the exact decimal numbers of decimal.h.
#pragma once

#include "accountFile.h"
#include "bankEngine.h"
#include "decimal.h"

namespace bank {

// The balance after `amount` comes onto `balance` (or off it, when
// `withdrawal`): Outcome::done and `after`, or why it is refused (not
// covered, more than six digits, beyond or below the float range).
Outcome balanceAfter(const decimal::Number& balance, const decimal::Number& amount, bool withdrawal,
                     decimal::Number& after);

// Both balances after `amount` moves from `from` to `to`, or why not.
Outcome transferAfter(const decimal::Number& from, const decimal::Number& to, const decimal::Number& amount,
                      decimal::Number& fromAfter, decimal::Number& toAfter);

// `current` (the account of the card in the machine) takes the account as
// the bank holds it, `now`: its balance, and its password line when that is a
// stored form; a bare password in a hand-prepared file leaves `current` its
// own stored form (the file gets one at the next login).
void take(accountFile::Record& current, const accountFile::Record& now);

}  // namespace bank
