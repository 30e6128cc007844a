// The database engine's module: its one exported function, the engine's
// opener (moduleEntry.h). Everything else the engine uses of the bank's base,
// the console, money, the digest and the platform layer is the loading
// program's own.
#include "moduleEntry.h"

#include "postgresEngine.h"

extern "C" bank::Engine* ATM_POSTGRES_MODULE_ENTRY(const char* address, int bare) {
    return bank::openPostgres(address, bare != 0).release();
}
