// A throwaway PostgreSQL cluster for one test program: initdb and pg_ctl from
// /usr/lib/postgresql/*/bin in a temporary folder, listening on a Unix socket
// only, run as the unprivileged user "atm-pg-test" (made when missing) when
// the tests run as root. Started at the first use, stopped when the program
// ends. No test needs a server that someone else started.
#pragma once

#include <string>

class PgCluster {
public:
    // The program's cluster, started at the first call; null when PostgreSQL
    // is not installed or would not start (`whyNot()` says why).
    static PgCluster* shared();
    static const std::string& whyNot();
    // Whether PostgreSQL's server programs are installed at all.
    static bool installed();

    // A new empty database: its URI, with a password the server ignores (so
    // that tests can look for it in what the programs print). Empty on
    // failure.
    std::string newDatabase();
    // Stops the server at once (connections are cut) and starts it again.
    bool restart();
    bool stop();
    bool start();
    // The folder of the socket, which names the server.
    const std::string& folder() const { return folder_; }
    // A client program of this PostgreSQL (psql, pgbench).
    std::string clientProgram(const std::string& name) const { return bin_ + "/" + name; }

    ~PgCluster();

private:
    PgCluster() = default;
    bool create();
    // Runs a server program as the cluster's owner; true on status 0.
    bool asOwner(const std::string& command, std::string& output) const;

    std::string bin_, folder_;
    int databases_ = 0;
};
