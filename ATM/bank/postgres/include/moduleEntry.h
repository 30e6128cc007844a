// The one function the database engine's module gives its programs
// (engineModule.h): it opens the engine at `address` (a C text), with the
// bank's tables unless `bare`, as EngineEntry::open does. Its name carries
// the project's version (ATM_POSTGRES_MODULE_ENTRY, set by CMake), so that a
// module of another version is refused by name. The engine is the caller's
// to delete.
#pragma once

#include "bankEngine.h"

namespace bank {
using ModuleEntry = Engine* (*)(const char* address, int bare);
}  // namespace bank
