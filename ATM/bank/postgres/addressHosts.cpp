// The hosts of a PostgreSQL address, one by one.
#include "addressHosts.h"

#include <libpq-fe.h>


namespace pg {
namespace addressHosts {
namespace {

// The items of a comma-separated list ("" is one empty item).
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    for (std::size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1) {
        items.push_back(text.substr(at, comma - at));
    }
    items.push_back(text.substr(at));
    return items;
}

// A target_session_attrs libpq refuses: it reads such an address as it
// would connect with it, and stops before connecting.
constexpr char kNoTarget[] = "(none)";

// The address's host, hostaddr and port as libpq completes them before it
// connects: from the address, else from the service file the address or
// PGSERVICE names, else from the environment (PGHOST, PGHOSTADDR, PGPORT).
// False with libpq's reason when it does not read the address.
bool completed(const Settings& settings, Settings& hosts, std::string& why) {
    std::vector<const char*> keys, values;
    for (const auto& one : settings) {
        if (one.first == "target_session_attrs") continue;
        keys.push_back(one.first.c_str());
        values.push_back(one.second.c_str());
    }
    keys.push_back("target_session_attrs");
    values.push_back(kNoTarget);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
    PQconninfoOption* options = conn ? PQconninfo(conn) : nullptr;
    bool read = false;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const std::string key = o->keyword, value = o->val ? o->val : "";
        if (key == "host" || key == "hostaddr" || key == "port") hosts.emplace_back(key, value);
        // Set only once the address and its service file were read.
        if (key == "target_session_attrs") read = value == kNoTarget;
    }
    if (!read) {
        why = conn ? PQerrorMessage(conn) : "out of memory";
        why = why.substr(0, why.find('\n'));
    }
    PQconninfoFree(options);
    PQfinish(conn);
    return read;
}

std::string settingOf(const Settings& settings, const char* key) {
    for (const auto& one : settings) {
        if (one.first == key) return one.second;
    }
    return "";
}

}  // namespace

std::string withoutSecrets(std::string words, const std::string& address) {
    // The passwords the address may hold, as written: after the user in the
    // part before the last '@', and any password= of its query.
    std::vector<std::string> secrets;
    const std::size_t scheme = address.find("://");
    const std::size_t at = address.rfind('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
        const std::string userInfo = address.substr(scheme + 3, at - scheme - 3);
        const std::size_t colon = userInfo.find(':');
        if (colon != std::string::npos) secrets.push_back(userInfo.substr(colon + 1));
    }
    for (std::size_t key = address.find("password="); key != std::string::npos;
         key = address.find("password=", key + 1)) {
        const std::size_t from = key + 9;
        secrets.push_back(address.substr(from, address.find('&', from) - from));
    }
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (std::size_t found = words.find(secret); found != std::string::npos;
             found = words.find(secret, found + 3)) {
            words.replace(found, secret.size(), "***");
        }
    }
    // What libpq quotes of an address it cannot read is the address, or a
    // piece of it: none of it is shown but a single character ("]").
    std::string shown;
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t open = words.find('"', i);
        if (open == std::string::npos) {
            shown += words.substr(i);
            break;
        }
        const std::size_t close = words.find('"', open + 1);
        if (close == std::string::npos) {
            shown += words.substr(i, open - i) + "\"***\"";
            break;
        }
        const std::string quoted = words.substr(open + 1, close - open - 1);
        shown += words.substr(i, open - i) + "\"" + (quoted.size() <= 1 ? quoted : "***") + "\"";
        i = close + 1;
    }
    return shown;
}

bool settingsOf(const std::string& address, Settings& settings, std::string& why) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (!options) {
        why = error ? error : "out of memory";
        why = withoutSecrets(why.substr(0, why.find('\n')), address);
    }
    PQfreemem(error);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (o->val && *o->val) settings.emplace_back(o->keyword, o->val);
    }
    PQconninfoFree(options);
    return options != nullptr;
}

bool hostsOf(const Settings& settings, std::vector<Host>& list, std::string& why) {
    Settings given;
    if (!completed(settings, given, why)) return false;
    const std::string host = settingOf(given, "host"), hostaddr = settingOf(given, "hostaddr"),
                      port = settingOf(given, "port");
    const std::vector<std::string> hosts = listOf(host), hostaddrs = listOf(hostaddr), ports = listOf(port);
    // libpq's count: the IP addresses when there are any, else the names.
    const std::size_t count = hostaddr.empty() ? hosts.size() : hostaddrs.size();
    // Lists that do not pair up are refused, as libpq refuses them: read
    // otherwise, a host would be tried on a port (or an IP address) the
    // address never gave it.
    if (!host.empty() && !hostaddr.empty() && hosts.size() != count) {
        why = "could not match " + std::to_string(hosts.size()) + " host names to " + std::to_string(count) +
              " hostaddr values";
        return false;
    }
    if (ports.size() != 1 && ports.size() != count) {
        why = "could not match " + std::to_string(ports.size()) + " port numbers to " + std::to_string(count) + " hosts";
        return false;
    }
    list.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Host one;
        if (i < hosts.size()) one.host = hosts[i];
        if (i < hostaddrs.size()) one.hostaddr = hostaddrs[i];
        one.port = ports.size() == 1 ? ports[0] : ports[i];
        list.push_back(one);
    }
    return true;
}

}  // namespace addressHosts
}  // namespace pg
