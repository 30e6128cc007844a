// The login's rules shared by the engines.
#include "cardRules.h"

#include "storedPassword.h"

namespace bank {
namespace {

// Equal texts, in time that does not depend on where they differ.
bool sameText(const std::string& a, const std::string& b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

bool passwordMatches(const std::string& line, const std::string& typed) {
    if (storedPassword::isOverlong(typed)) return false;
    if (storedPassword::isStoredForm(line)) return storedPassword::verify(line, typed);
    return !storedPassword::isOverlong(line) && sameText(line, typed);
}

}  // namespace bank
