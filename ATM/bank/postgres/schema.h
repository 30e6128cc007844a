// The bank's tables and functions in the database, version 5.
#pragma once

// The folder a retired bank went to, as a column of a statement that locks
// accounts: its snapshot is taken once the table's lock is ours, which
// retiring the bank takes exclusively.
#define ATM_RETIRED_TO "(SELECT folder FROM atm_retired LIMIT 1)"

namespace pg {

// The schema version this program writes and reads.
constexpr int kSchemaVersion = 5;

// Statements that create whatever is missing of version 1, each safe to run
// again; ended by a null pointer.
extern const char* const kCreateVersion1[];
// Statements that bring a version 1 bank to version 2 (run in the same
// transaction as the check of the version); ended by a null pointer.
extern const char* const kMigrateTo2[];
// The same from version 2 to version 3.
extern const char* const kMigrateTo3[];
// The same from version 3 to version 4.
extern const char* const kMigrateTo4[];
// The same from version 4 to version 5.
extern const char* const kMigrateTo5[];

}  // namespace pg
