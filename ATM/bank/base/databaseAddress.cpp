// A database's address, written as a URI that libpq and ATM_BANK both take.
#include "databaseAddress.h"

namespace bank {
namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Every byte but the unreserved ones as %HH (libpq decodes each part).
std::string encoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

// A host that can stand before the path as it is: one name or IPv4 address.
bool plainHost(const std::string& host) {
    if (host.empty() || host[0] == '.' || host[0] == '-') return false;
    for (char ch : host) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!unreserved(c) || c == '~') return false;
    }
    return true;
}

bool plainPort(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string databaseUri(const std::string& host, const std::string& port, const std::string& dbname,
                        const std::string& user) {
    std::string uri = "postgresql://";
    if (!user.empty()) uri += encoded(user) + "@";
    const bool inFront = plainHost(host) && (port.empty() || plainPort(port));
    if (inFront) uri += host + (port.empty() ? "" : ":" + port);
    uri += "/" + encoded(dbname);
    if (inFront) return uri;
    char joint = '?';
    if (!host.empty()) {
        uri += joint + std::string("host=") + encoded(host);
        joint = '&';
    }
    if (!port.empty()) uri += joint + std::string("port=") + encoded(port);
    return uri;
}

std::string databaseUriOfMark(const std::string& mark) {
    // host=H port=P dbname=D: three words, each after its key.
    const char* const keys[] = {"host=", "port=", "dbname="};
    std::string values[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string key = keys[i];
        if (mark.compare(at, key.size(), key) != 0) return mark;
        at += key.size();
        const std::size_t end = i < 2 ? mark.find(' ', at) : mark.size();
        if (end == std::string::npos) return mark;
        values[i] = mark.substr(at, end - at);
        if (values[i] == "(default)") values[i].clear();
        at = end + (i < 2 ? 1 : 0);
    }
    return databaseUri(values[0], values[1], values[2], "");
}

}  // namespace bank
