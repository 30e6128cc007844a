// The bank behind one interface: what the teller dialogue and the operator's
// tool ask of it. Two engines implement it: the folder of account files
// (bank/folder, the default) and a PostgreSQL database (bank/postgres);
// engineChoice.h starts the one the environment asks for.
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
};

class Engine {
public:
    virtual ~Engine() = default;

    // The engine's name for the version line.
    virtual std::string name() const = 0;

    // The dialogue's calls; each has the contract of its namesake in the
    // folder engine's bank.h or cards.h. The account of the card in the
    // machine travels as `current`: the engine reads its number and its
    // stored password, and leaves in it the account as the bank now holds it
    // (see take in postingRules.h).
    virtual CardState openCard(const std::string& cardNum) = 0;
    virtual Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                            accountFile::Record& into) = 0;
    virtual bool accountExists(const std::string& cardNum) = 0;
    virtual Outcome deposit(accountFile::Record& current, const decimal::Number& amount) = 0;
    virtual Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) = 0;
    virtual Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) = 0;
    virtual bool changePassword(accountFile::Record& current, const std::string& newPassword) = 0;
    virtual void refresh(accountFile::Record& current) = 0;
    virtual void returnCard(accountFile::Record& current) = 0;

    // The operator's books of this engine, or null when the operator's tool
    // works on the engine's storage directly (the folder).
    virtual Books* books() { return nullptr; }
};

}  // namespace bank
