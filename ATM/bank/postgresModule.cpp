// The database engine's entry in a program whose engine is a module of its
// own: opened from it, and named on the version line with why when it
// cannot be loaded.
#include "engineModule.h"
#include "postgresEntry.h"

namespace bank {
namespace {

constexpr EngineModule kPostgresModule = {ATM_POSTGRES_MODULE_FILE, ATM_POSTGRES_MODULE_ENTRY_NAME};

std::unique_ptr<Engine> openPostgresModule(const std::string& address, bool bare) {
    return openFromModule(kPostgresModule, address, bare);
}

std::string postgresModuleProblem() { return moduleProblem(kPostgresModule); }

}  // namespace

std::unique_ptr<Engine> (*const postgresOpen)(const std::string& address, bool bare) = openPostgresModule;
std::string (*const postgresUnavailable)() = postgresModuleProblem;

}  // namespace bank
