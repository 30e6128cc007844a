// What text the database takes.
#pragma once

#include <string>
#include <vector>

namespace bank {

// Whether `bytes` are UTF-8 text without a NUL: what a text column holds.
bool isText(const std::string& bytes);

// Whether a number may name an account in the database: the folder's rule for
// a number, in text the database takes (no account of other bytes can be
// there).
bool possibleNumber(const std::string& number);

// `ids` as a text array's literal, each element quoted.
std::string arrayOf(const std::vector<std::string>& ids);

}  // namespace bank
