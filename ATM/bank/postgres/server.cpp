// A server's role and its standbys.
#include "server.h"

#include <cstring>

namespace pg {
namespace {

bool on(const char* value) { return value && std::strcmp(value, "on") == 0; }

}  // namespace

bool writable(PGconn* conn, std::string& why) {
    const char* standby = PQparameterStatus(conn, "in_hot_standby");
    const char* readOnly = PQparameterStatus(conn, "default_transaction_read_only");
    if (standby && readOnly) {
        why = on(standby) ? "server is in hot standby mode" : on(readOnly) ? "session is read-only" : "";
        return why.empty();
    }
    // The same question as libpq's target_session_attrs=read-write.
    PGresult* result = PQexec(conn, "SHOW transaction_read_only");
    const bool answered = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    const bool writes = answered && std::strcmp(PQgetvalue(result, 0, 0), "off") == 0;
    PQclear(result);
    why = !answered ? "cannot tell whether the server takes writes" : writes ? "" : "session is read-only";
    return writes;
}

std::string connectedServer(PGconn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    const char* db = PQdb(conn);
    return std::string("host=") + (host && *host ? host : "(default)") + " port=" + (port && *port ? port : "(default)") +
           " dbname=" + (db && *db ? db : "(default)");
}

}  // namespace pg
