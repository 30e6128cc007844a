// The bank behind one interface: what the teller dialogue and the operator's
// tool ask of it, and what each call promises. Two engines implement it: the
// folder of account files (bank/folder, the default) and a PostgreSQL
// database (bank/postgres); engineChoice.h starts the one the environment
// asks for, by the engines' entries (engineEntry.h).
#pragma once

#include <string>
#include <vector>

#include "accountFile.h"
#include "decimal.h"

namespace bank {

class Books;  // bankBooks.h

// How a number typed at the login fares.
enum class CardState {
    ok,       // it has an account and its card is not kept
    missing,  // no account of that number
    kept,     // the card has been confiscated
};

// How one password try fares.
enum class Try {
    right,        // `into` holds the account as the bank holds it
    wrong,        // recorded as a wrong try before this answer
    confiscated,  // wrong, and the third in a row: the card is now kept
    kept,         // the card was kept meanwhile (by another machine)
    missing,      // the account has gone
};

// What became of a posting.
enum class Outcome {
    done,
    notCovered,  // the balance the bank holds does not cover the amount
    tooPrecise,  // a resulting balance would need more than six digits
    tooLarge,    // a resulting balance would leave the float range, or a
                 // transfer's target file outgrow 4 KiB (accountFile::fits)
    tooSmall,    // a resulting balance would be too small for a float
    cardKept,    // the card in the machine was kept meanwhile (three wrong
                 // tries on another machine): nothing posts, the visit ends
};

// What became of a password change.
enum class PasswordChange {
    done,
    changedMeanwhile,  // the bank's password is no longer the one just typed
    cardKept,          // the card in the machine was kept meanwhile
};

// An engine: the bank's accounts as the teller dialogue and the operator's
// tool ask for them. What every engine promises is written here; an engine's
// own headers say only how it keeps it. The account of the card in the
// machine travels as `current`: the engine reads its number and its stored
// password, and leaves in it the account as the bank now holds it (see take
// in postingRules.h). Each call sees the bank as it stands at that moment,
// changed by other machines meanwhile; a change it confirms is durably in the
// bank before it returns. An account that has gone between calls, or storage
// that cannot be read or written, ends the process through the fatal path
// (fatal.h) with nothing half done.
class Engine {
public:
    virtual ~Engine() = default;

    // The engine's name for the version line.
    virtual std::string name() const = 0;

    // Whether a typed number may log in.
    virtual CardState openCard(const std::string& cardNum) = 0;
    // One password try on the card `cardNum`; `wrongBefore` is the count of
    // wrong tries this machine has just had on it in a row. The password is
    // checked against the bank's password line as it stands (passwordMatches
    // in cardRules.h), and a password changed meanwhile is checked again.
    // Only tries found wrong count: a wrong one is recorded durably before
    // this returns, so no guess is answered without being counted, and a try
    // whose machine dies before the verdict counts for nothing. Machines at
    // once never check more guesses on a card than its tries left allow. The
    // kTriesAllowed-th wrong try in a row, on this machine or across machines
    // and visits, keeps the card. A right one clears the count, takes the
    // account into `into`, and gives a bare password its stored form.
    virtual Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                            accountFile::Record& into) = 0;
    // Whether `cardNum` has an account that a transfer may credit.
    virtual bool accountExists(const std::string& cardNum) = 0;
    // A deposit onto, or a withdrawal off, the account of the card in the
    // machine, when the balance the bank holds covers it and the result fits
    // (postingRules.h). On success the posting is in the bank before this
    // returns; a refused one changes nothing. Either way `current` takes the
    // bank's balance. Every posting, and the password change, is refused
    // (Outcome::cardKept, PasswordChange::cardKept) when the card was kept meanwhile:
    // whether it is kept is read under the same lock or transaction as the
    // write, so a card kept on another machine never posts after the keep.
    virtual Outcome deposit(accountFile::Record& current, const decimal::Number& amount) = 0;
    virtual Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) = 0;
    // `amount` from the card in the machine to `target`: both accounts
    // change together, all or nothing, whatever the moment the machine dies.
    // A target whose stored account could not hold its new balance is
    // refused as Outcome::tooLarge.
    virtual Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) = 0;
    // Replaces only the stored password (made from `newPassword`); the
    // balance is the bank's. PasswordChange::changedMeanwhile, with nothing changed,
    // when the bank's password is no longer the one in `current` (the one the
    // customer has just typed): another machine or the operator changed it
    // meanwhile, and that change stands (`current` takes it).
    virtual PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword) = 0;
    // Takes the bank's balance into `current` (a balance query).
    virtual void refresh(accountFile::Record& current) = 0;
    // The card leaves the machine: the account stays as the bank holds it.
    virtual void returnCard(accountFile::Record& current) = 0;
    // The machine has shown its answers and is about to wait for its
    // customer (or its input has ended): the engine may finish work it put
    // off until then. Nothing the customer was told depends on it.
    virtual void idle() {}

    // The operator's books of this engine (bankBooks.h); both engines give
    // theirs. Null for an engine without them (a test's stand-in).
    virtual Books* books() { return nullptr; }
};

}  // namespace bank
