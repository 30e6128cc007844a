// What kind of server a connection reached: whether it takes writes (a
// primary) or not (a standby in recovery, or a server read-only by default),
// which server it is, and how its standbys keep up.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "bankBooks.h"

namespace pg {

class Session;

// Whether the server behind a fresh connection takes writes. The server
// reports both settings at connect time (PostgreSQL 14 and later); a server
// or pooler that does not is asked. On false, `why` says what it is.
bool writable(PGconn* conn, std::string& why);

// "host=… port=… dbname=…" of the server the live connection is on: with an
// address of several hosts, the one libpq chose.
std::string connectedServer(PGconn* conn);

// The server this session is on and, when it is a primary, its standbys as
// pg_stat_replication shows them. False when the server could not be asked.
bool replication(Session& session, bank::ServerView& view);

}  // namespace pg
