// An engine kept in a module of its own (a shared object), loaded at run
// time only when ATM_BANK chooses it: a program that serves the folder never
// maps the engine's code or its libraries (libpq and what it brings).
//
// The module is looked for beside the running program (the build folder),
// then in the installed tree, found relative to the program: the program's
// folder and ATM_MODULE_FROM_PROGRAM (bin/../lib/atm, or on Debian
// bin/../lib/<multiarch>/atm). Its symbols are resolved against the
// program's own, so that the process holds one copy of everything they
// share.
#pragma once

#include <memory>
#include <string>

#include "bankEngine.h"

namespace bank {

struct EngineModule {
    const char* file;   // the module's file name
    const char* entry;  // its C function that opens the engine (moduleEntry.h)
};

// Why the module cannot be used (its path and the system's words), empty
// when it loads and has its entry. It is loaded once per process.
std::string moduleProblem(const EngineModule& module);

// Opens the module's engine at `address`, as EngineEntry::open does; a
// module that cannot be loaded ends the process with a message naming its
// file and why, and status 1.
std::unique_ptr<Engine> openFromModule(const EngineModule& module, const std::string& address, bool bare);

}  // namespace bank
