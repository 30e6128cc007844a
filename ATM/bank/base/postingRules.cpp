// The checks of a posting, in their order, for every engine.
#include "postingRules.h"

#include "storedPassword.h"

namespace bank {
namespace {

// Whether `balance` may stand in an account; the outcome that refuses it if not.
Outcome recordable(const decimal::Number& balance) {
    switch (decimal::rangeOf(balance)) {
        case decimal::Range::ok:
            return Outcome::done;
        case decimal::Range::tooLarge:
            return Outcome::tooLarge;
        case decimal::Range::tooSmall:
            return Outcome::tooSmall;
    }
    // Reached when the range is none of the three cases above; such a balance is refused as too
    // precise.
    return Outcome::tooPrecise;
}

}  // namespace

// The first check that fails names the refusal: cover, then exactness, then range. Taking 50 from
// 50 passes the cover check, since only a balance below the amount is refused. `after` may already
// be written on a refusal, so it counts only with Outcome::done.
Outcome balanceAfter(const decimal::Number& balance, const decimal::Number& amount, bool withdrawal,
                     decimal::Number& after) {
    if (withdrawal && decimal::compare(balance, amount) < 0) return Outcome::notCovered;
    const bool exact = withdrawal ? decimal::subtract(balance, amount, after) : decimal::add(balance, amount, after);
    if (!exact) return Outcome::tooPrecise;
    return recordable(after);
}

// When both new balances are out of range, the outcome of the paying account is the one returned.
Outcome transferAfter(const decimal::Number& from, const decimal::Number& to, const decimal::Number& amount,
                      decimal::Number& fromAfter, decimal::Number& toAfter) {
    if (decimal::compare(from, amount) < 0) return Outcome::notCovered;
    if (!decimal::subtract(from, amount, fromAfter) || !decimal::add(to, amount, toAfter)) return Outcome::tooPrecise;
    const Outcome fromRange = recordable(fromAfter);
    return fromRange != Outcome::done ? fromRange : recordable(toAfter);
}

// A kept card answers cardKept even when the balance would not cover the amount, and `after` stays
// untouched.
Outcome balanceAfter(const Held& mine, const decimal::Number& amount, bool withdrawal, decimal::Number& after) {
    if (mine.cardKept) return Outcome::cardKept;
    return balanceAfter(mine.balance, amount, withdrawal, after);
}

Outcome transferAfter(const Held& from, const decimal::Number& to, const decimal::Number& amount,
                      decimal::Number& fromAfter, decimal::Number& toAfter) {
    if (from.cardKept) return Outcome::cardKept;
    return transferAfter(from.balance, to, amount, fromAfter, toAfter);
}

// The two texts are compared exactly, so a stored form never equals a bare password.
PasswordChange passwordChange(bool cardKept, const std::string& held, const std::string& typedOver) {
    if (cardKept) return PasswordChange::cardKept;
    return held == typedOver ? PasswordChange::done : PasswordChange::changedMeanwhile;
}

void take(accountFile::Record& current, const accountFile::Record& now) {
    const std::string password = storedPassword::isStoredForm(now.password) ? now.password : current.password;
    // This overwrites the password too, so the one to keep was copied out first; a bare password
    // in `now` never replaces the current one.
    current = now;
    current.password = password;
}

}  // namespace bank
