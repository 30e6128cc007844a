// How the standbys of the server a session is on keep up.
#pragma once

#include "bankBooks.h"
#include "session.h"

namespace pg {

// The server this session is on and, when it is a primary, its standbys as
// pg_stat_replication shows them. False when the server could not be asked.
bool replication(Session& session, bank::ServerView& view);

}  // namespace pg
