// The database engine's entry for the engine choice. The engine lives in a
// module of its own, loaded only when ATM_BANK names a database: its opener
// and its check are postgresModule.cpp's, or, in a program built without
// libpq, null (noPostgres.cpp; the version line still names the engine).
#pragma once

#include <memory>
#include <string>

#include "engineEntry.h"

namespace bank {

extern std::unique_ptr<Engine> (*const postgresOpen)(const std::string& address, bool bare);
extern std::string (*const postgresUnavailable)();

inline EngineEntry postgresEntry() {
    return {"postgres", {"postgresql://", "postgres://"}, {"PostgreSQL", "PostgreSQL"}, postgresOpen,
            nullptr, postgresUnavailable};
}

}  // namespace bank
