// What the throwaway PostgreSQL servers of the tests share: the shell that
// runs their programs, where those programs are, and the names they run
// under (the unprivileged owner when the tests run as root, the superuser
// role the clusters are made with).
#pragma once

#include <string>

namespace pgShell {

inline constexpr char kOwner[] = "atm-pg-test";
inline constexpr char kSuperuser[] = "atm";

// Runs a shell command; true on status 0, its output (and errors) in `output`.
bool shell(const std::string& command, std::string& output);

// The bin folder of the newest PostgreSQL installed; empty when none is.
std::string serverBin();

// Ready to make a server: `bin` is serverBin(), and when the tests run as
// root the unprivileged owner exists. False, saying why, otherwise.
bool prepare(std::string& bin, std::string& why);

// Runs a server program as the owner (as root), or as the caller.
bool asOwner(const std::string& command, std::string& output);

}  // namespace pgShell
