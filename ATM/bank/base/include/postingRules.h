// The rules of a posting, shared by the engines: what a balance becomes and
// when a posting is refused, on the exact decimal numbers of decimal.h, and
// when the card in the machine may post at all.
#pragma once

#include <string>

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

// The account of the card in the machine as an engine holds it under the
// posting's lock (the lock or transaction of the write that follows): its
// balance, and whether its card has been kept meanwhile.
struct Held {
    decimal::Number balance;
    bool cardKept = false;
};

// The rules of a posting by the card in the machine on what the engine
// holds: a card kept meanwhile posts nothing, whatever the amount
// (Outcome::cardKept, before every other check); otherwise as above.
Outcome balanceAfter(const Held& mine, const decimal::Number& amount, bool withdrawal, decimal::Number& after);
Outcome transferAfter(const Held& from, const decimal::Number& to, const decimal::Number& amount,
                      decimal::Number& fromAfter, decimal::Number& toAfter);
// A password change by the card in the machine, over the password line
// `typedOver` (the one its customer has just typed), on the account's
// password line `held` as the engine holds it under the change's lock.
PasswordChange passwordChange(bool cardKept, const std::string& held, const std::string& typedOver);

// `current` (the account of the card in the machine) takes the account as
// the bank holds it, `now`: its balance, and its password line when that is a
// stored form; a bare password in a hand-prepared file leaves `current` its
// own stored form (the file gets one at the next login).
void take(accountFile::Record& current, const accountFile::Record& now);

}  // namespace bank
