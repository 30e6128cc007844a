// Which engine serves the bank in this process. The environment variable
// ATM_BANK chooses one from the engines the programs know (engineEntry.h):
// unset or empty, the folder in the working directory; an address, the
// engine whose scheme begins it ("postgresql://" or "postgres://": the
// database engine, "postgres").
#pragma once

#include <string>

#include "bankEngine.h"

namespace bank {

// How the environment chose.
enum class Choice {
    folder,    // ATM_BANK unset or empty: the folder engine
    database,  // an address, served by an engine this program has
    notBuilt,  // an address of an engine this program is built without
};

// What ATM_BANK asks for, read at the first call. Anything but empty or an
// address an engine serves ends the process there with a message and
// status 2.
Choice choice();

// The name of the chosen engine for the version line: also of an
// engine this program does not have.
std::string chosenName();

// Starts the chosen engine, once, before its first use. An engine that is
// not built in, or whose server cannot be reached, ends the process
// with a message and status 1, as does a database without the bank's tables
// unless `needTables` is false (for the operator's "init").
void startEngine(bool needTables = true);

// The engine started by startEngine.
Engine& engine();
// The operator's books of the chosen engine: those the engine gives apart
// from itself, else those of the engine started as startEngine(needTables)
// starts it.
Books& books(bool needTables = true);

}  // namespace bank
