// The door to the database engine, which a program may be built without.
#pragma once

#include <memory>
#include <string>

#include "bankEngine.h"

namespace bank {

// Whether this program has the database engine.
bool databaseBuiltIn();

// The database engine on the server at `address`, connected and with the
// bank's tables in place (unless `bare`, for the operator's "init"). A server
// that cannot be reached ends the process with a message that names it (never
// a password) and status 1. Null when the engine is not built in.
std::unique_ptr<Engine> openDatabase(const std::string& address, bool bare);

}  // namespace bank
