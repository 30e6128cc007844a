// The address of a database as ATM_BANK takes it: what the mark of a folder
// moved into a database holds, so that the operator can set ATM_BANK to it
// as it is shown.
#pragma once

#include <string>

namespace bank {

// A "postgresql://" URI of the server `host` (a name, an address, a socket
// folder, or several of them separated by commas; empty for libpq's
// default), `port` (the same), the database `dbname` and the role `user`,
// each empty when not given; never a password. A single plain host name goes
// before the path ("postgresql://db.example:5433/atm"), anything else into
// the query ("postgresql:///atm?host=%2Frun%2Fpostgresql").
std::string databaseUri(const std::string& host, const std::string& port, const std::string& dbname,
                        const std::string& user);

// The URI of a mark written by an older version, "host=H port=P dbname=D"
// with "(default)" for what was not given; any other text as it is.
std::string databaseUriOfMark(const std::string& mark);

}  // namespace bank
