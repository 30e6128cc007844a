// The database engine's entry for the engine choice. Its opener is defined by
// the engine, or, in a program built without libpq, as null by
// noPostgres.cpp (the version line still names the engine).
#pragma once

#include <memory>
#include <string>

#include "engineEntry.h"

namespace bank {

extern std::unique_ptr<Engine> (*const postgresOpen)(const std::string& address, bool bare);

inline EngineEntry postgresEntry() {
    return {"postgres", {"postgresql://", "postgres://"}, {"PostgreSQL", "PostgreSQL"}, postgresOpen,
            nullptr};
}

}  // namespace bank
