// What the throwaway PostgreSQL servers of the tests share: the shell that
// runs their programs, where those programs are, and the names they run
// under (the unprivileged owner when the tests run as root, the superuser
// role the clusters are made with).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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

// Makes the data folder `data` (which must not exist, in a folder the owner
// may write) of a new cluster with superuser kSuperuser, trusted local
// connections, UTF8 and the C locale: a copy of a template cluster that the
// first caller on this machine makes with initdb, which costs far more than
// the copy. False, with the programs' output, on failure.
bool newDataFolder(const std::string& bin, const std::string& data, std::string& output);

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent);

// The host of the process tree under `top` dies: every process of it, `top`
// included, stopped first (so that none acts after another has gone), then
// killed at once. False when `top` is no longer there.
bool killTree(pid_t top);

// A loopback port no one listens on now (the kernel's choice); 0 when none.
int freePort();

}  // namespace pgShell
