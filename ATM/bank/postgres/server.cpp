// Which server a connection reached.
#include "server.h"

namespace pg {

std::string connectedServer(PGconn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    const char* db = PQdb(conn);
    // Null is tested before the first character is read, and null or empty both become
    // "(default)", since appending a null pointer is undefined.
    return std::string("host=") + (host && *host ? host : "(default)") + " port=" + (port && *port ? port : "(default)") +
           " dbname=" + (db && *db ? db : "(default)");
}

}  // namespace pg
