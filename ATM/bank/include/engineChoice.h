// Which engine serves the bank in this process. The environment variable
// ATM_BANK chooses one when a program starts: unset or empty, the folder in
// the working directory; a "postgresql://" or "postgres://" address, the
// database.
#pragma once

#include <string>

#include "bankEngine.h"

namespace bank {

// How the environment chose.
enum class Choice {
    folder,    // ATM_BANK unset or empty
    database,  // a PostgreSQL address, and the database engine is built in
    notBuilt,  // a PostgreSQL address, but this program has no database engine
};

// What ATM_BANK asks for, read at the first call. Anything but empty or a
// PostgreSQL address ends the process there with a message and status 2.
Choice choice();

// The name of the chosen engine for the version line: also of an
// engine this program does not have.
std::string chosenName();

// Starts the chosen engine, once, before its first use. A database engine
// that is not built in, or whose server cannot be reached, ends the process
// with a message and status 1, as does a database without the bank's tables
// unless `needTables` is false (for the operator's "init").
void startEngine(bool needTables = true);

// The engine started by startEngine.
Engine& engine();

}  // namespace bank
