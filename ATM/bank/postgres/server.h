// What kind of server a connection reached: whether it takes writes (a
// primary) or not (a standby in recovery, or a server read-only by default),
// and which server it is.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace pg {

// Whether the server behind a fresh connection takes writes. The server
// reports both settings at connect time (PostgreSQL 14 and later); a server
// or pooler that does not is asked. On false, `why` says what it is.
bool writable(PGconn* conn, std::string& why);

// "host=… port=… dbname=…" of the server the live connection is on: with an
// address of several hosts, the one libpq chose.
std::string connectedServer(PGconn* conn);

}  // namespace pg
