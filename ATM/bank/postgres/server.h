// Which server a connection reached.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace pg {

// "host=… port=… dbname=…" of the server the live connection is on: with an
// address of several hosts, the one connected to.
std::string connectedServer(PGconn* conn);

}  // namespace pg
