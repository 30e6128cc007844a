// The bank's tables in the database, version 1.
#pragma once

namespace pg {

// The schema version this program writes and reads.
constexpr int kSchemaVersion = 1;

// Statements that create whatever is missing of version 1, each safe to run
// again; ended by a null pointer.
extern const char* const kCreateSchema[];

}  // namespace pg
