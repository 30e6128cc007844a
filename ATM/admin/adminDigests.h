// The stored forms of many passwords at once, for `upgrade`: each digest
// takes a while, so they are made on every core, with the progress line of
// the command (adminProgress.h).
#pragma once

#include <string>
#include <vector>

namespace adminDigests {

// The stored form of each password, in the same order.
std::vector<std::string> storedForms(const std::vector<std::string>& passwords, const std::string& command);

}  // namespace adminDigests
