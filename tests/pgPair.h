// A throwaway primary and standby for one test: initdb, the primary started,
// pg_basebackup for the standby, each on a Unix socket of its own folder and
// a loopback port of its own, run as the unprivileged user "atm-pg-test" when the tests run
// as root. The standby streams from the primary, as its synchronous standby
// or not. Both are stopped and their folder removed when the pair ends.
#pragma once

#include <sys/types.h>

#include <string>

class PgPair {
public:
    PgPair() = default;
    ~PgPair();
    PgPair(const PgPair&) = delete;
    PgPair& operator=(const PgPair&) = delete;

    // Builds and starts the pair, and waits until the standby streams (and,
    // when `synchronous`, is the primary's synchronous standby). False with
    // the reason in `why`.
    bool create(bool synchronous, std::string& why);

    // A new empty database on the primary: an address that names both
    // servers and asks for the one that takes writes, with a password the
    // server ignores. Empty on failure.
    std::string newDatabase();
    // The socket folders, which name the servers.
    const std::string& primaryFolder() const { return primary_; }
    const std::string& standbyFolder() const { return standby_; }
    // Each server also listens on 127.0.0.1, on a port of its own; its Unix
    // socket bears the same number.
    int primaryPort() const { return primaryPort_; }
    int standbyPort() const { return standbyPort_; }

    // The primary's host dies: its postmaster and every process of it get
    // SIGKILL at once.
    bool killPrimary();
    // Promotes the standby to primary and waits until it takes writes.
    bool promote();
    // Stops the standby (a fast shutdown), and starts it again.
    bool stopStandby();
    bool startStandby();

    // One statement through psql on the server of `folder`, in `database`:
    // its rows unaligned, fields split by '|'. False when psql failed.
    bool sql(const std::string& folder, const std::string& database, const std::string& statement,
             std::string& output) const;
    // A client program of this PostgreSQL (pgbench).
    std::string clientProgram(const std::string& name) const { return bin_ + "/" + name; }

private:
    bool asOwner(const std::string& command, std::string& output) const;
    bool startServer(const std::string& folder, int port, std::string& output) const;
    // The postmaster's process id from its pid file; -1 when none.
    pid_t postmaster(const std::string& folder) const;

    std::string bin_, root_, primary_, standby_;
    int databases_ = 0;
    int primaryPort_ = 0, standbyPort_ = 0;
};
