// The bank behind one interface: what the teller dialogue and the operator's
// tool ask of it. Two engines stand behind it: the folder of account files
// (bank.h, the default) and a PostgreSQL database. The environment variable
// ATM_BANK chooses one when a program starts: unset or empty, the folder in
// the working directory; a "postgresql://" or "postgres://" address, the
// database.
#pragma once

#include <string>
#include <vector>

#include "accountFile.h"
#include "bank.h"
#include "cards.h"
#include "decimal.h"
#include "function.h"

namespace bank {

class Books;  // bankBooks.h

class Engine {
public:
    virtual ~Engine() = default;

    // The engine's name for the version line (GBK).
    virtual std::string name() const = 0;

    // The dialogue's calls; each has the contract of its namesake in bank.h or cards.h.
    virtual CardState openCard(const std::string& cardNum) = 0;
    virtual Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, account& into) = 0;
    virtual bool accountExists(const std::string& cardNum) = 0;
    virtual Outcome deposit(account& current, const decimal::Number& amount) = 0;
    virtual Outcome withdraw(account& current, const decimal::Number& amount) = 0;
    virtual Outcome transfer(account& current, const std::string& target, const decimal::Number& amount) = 0;
    virtual void changePassword(account& current, const std::string& newPassword) = 0;
    virtual void refresh(account& current) = 0;
    virtual void returnCard(account& current) = 0;

    // The operator's books of this engine, or null when the operator's tool
    // works on the engine's storage directly (the folder).
    virtual Books* books() { return nullptr; }
};

// How the environment chose.
enum class Choice {
    folder,    // ATM_BANK unset or empty
    database,  // a PostgreSQL address, and the database engine is built in
    notBuilt,  // a PostgreSQL address, but this program has no database engine
};

// What ATM_BANK asks for, read at the first call. Anything but empty or a
// PostgreSQL address ends the process there with a message and status 2.
Choice choice();

// The name of the chosen engine for the version line (GBK): also of an
// engine this program does not have.
std::string chosenName();

// Starts the chosen engine, once, before its first use. A database engine that is not
// built in or whose server cannot be reached, with a message and status 1, as
// does a database without the bank's tables unless `needTables` is false
// (for the operator's "init").
void startEngine(bool needTables = true);

// The engine started by startEngine.
Engine& engine();

}  // namespace bank
