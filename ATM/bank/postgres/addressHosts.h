// The hosts of a PostgreSQL address, one by one, as libpq reads them, so
// that the engine can try each itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pg {
namespace addressHosts {

// An address's settings, by name (its password among them).
using Settings = std::vector<std::pair<std::string, std::string>>;

// The settings `address` sets; false with libpq's reason in `why` when it
// does not read as an address (withoutSecrets: libpq quotes the address, or
// the piece it could not read, which may be its password).
bool settingsOf(const std::string& address, Settings& settings, std::string& why);

// libpq's `words` about `address` with nothing of a password the address
// may hold: every password it writes (after the user, or a password= of its
// query) and every quoted piece longer than one character become "***".
std::string withoutSecrets(std::string words, const std::string& address);

// One host: a host name or Unix socket folder, an IP address, a port; empty
// for libpq's default.
struct Host {
    std::string host, hostaddr, port;
};

// The hosts in the address's order: `host` and `hostaddr` are lists of the
// same length (either may be missing), and `port` names one port for all or
// one for each; a service file's, or the environment's (PGHOST, PGHOSTADDR,
// PGPORT), when the address has none, as libpq reads them. One host of defaults when neither names any. False with
// libpq's reason in `why` when the lists do not pair up.
bool hostsOf(const Settings& settings, std::vector<Host>& list, std::string& why);

}  // namespace addressHosts
}  // namespace pg
