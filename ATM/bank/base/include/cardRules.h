// The rules of a card at the login that every engine keeps alike: how many
// wrong tries in a row keep it, and how a typed password matches the password
// line the bank holds.
#pragma once

#include <string>

namespace bank {

// Wrong tries in a row that keep a card.
constexpr int kTriesAllowed = 3;

// Whether `typed` is the password the bank's password line `line` holds (a
// stored form, or a bare password). An entry or a bare password longer than
// any entry may be never matches: the entry keeps only its first kMaxLength
// + 1 bytes (storedPassword.h), so two long texts could look alike.
bool passwordMatches(const std::string& line, const std::string& typed);

}  // namespace bank
