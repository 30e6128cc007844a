// A throwaway pg_auto_failover formation for one test: a monitor and two
// PostgreSQL nodes on this host, each in a folder of its own and on a
// loopback port of its own (their Unix sockets in the formation's folder),
// each run by `pg_autoctl run` in the background as the unprivileged user
// "atm-pg-test" when the tests run as root (pg_autoctl refuses root). The
// monitor keeps its default timings unless others are given. Every process
// is stopped and the folder removed when the formation ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class PgAutoFailover {
public:
    // Why no formation can be made on this machine (pg_autoctl or the
    // server's pgautofailover extension missing); empty when one can.
    static std::string whyMissing();

    using Settings = std::vector<std::pair<std::string, std::string>>;
    // The monitor's timings tuned down for a failover within seconds (its
    // defaults take about 50 s): health checks every second, a node
    // unhealthy after 3 s, the promotion after 5 s without the old primary.
    static Settings tunedTimings();

    PgAutoFailover() = default;
    ~PgAutoFailover();
    PgAutoFailover(const PgAutoFailover&) = delete;
    PgAutoFailover& operator=(const PgAutoFailover&) = delete;

    // Builds and runs the monitor, with its pgautofailover.* settings from
    // `monitorSettings` (name without the prefix, value), then node 1 and
    // node 2, and waits until node 1 is the primary and node 2 its
    // synchronous secondary. The database "bank" is there, owned by the
    // role "atm", which may read the standbys' state. False with the
    // reason in `why`.
    bool create(std::string& why, const Settings& monitorSettings = {});

    // The bank's schema made by `admin` (atm_admin) init, and the account
    // files of `folder` imported. False with its output in `why`.
    bool createBank(const std::string& admin, const std::string& folder, std::string& why) const;

    // The machines' address: the monitor's URI of the formation (both
    // nodes, the one that takes writes asked for), with the role "atm".
    const std::string& address() const { return address_; }

    // The node's number is 1 or 2.
    int port(int node) const { return nodes_[node - 1].port; }
    // The folder of the nodes' Unix sockets.
    const std::string& folder() const { return root_; }

    // The node's host dies: its pg_autoctl and its PostgreSQL processes
    // are killed together.
    bool kill(int node);
    // Runs the node's pg_autoctl again.
    bool restart(int node, std::string& why);

    // The node's reported and assigned states as the monitor sees them
    // (`pg_autoctl show state --json`); empty when the monitor does not
    // answer.
    struct State {
        std::string reported, assigned;
    };
    State state(int node) const;
    // Waits until the node's reported and assigned states are both
    // `wanted`; false after `seconds`, with every node's last state in `why`.
    bool awaitState(int node, const std::string& wanted, int seconds, std::string& why) const;

    // One statement through psql as the superuser on the node, in
    // `database`: its rows unaligned, fields split by '|'.
    bool sql(int node, const std::string& database, const std::string& statement, std::string& output) const;

private:
    struct Process {
        std::string folder;  // the data folder
        int port = 0;
        pid_t pid = -1;      // the background pg_autoctl (or runuser over it)
    };
    bool background(Process& process, const std::string& arguments, const std::string& log, std::string& why);
    // The command line of pg_autoctl with `arguments`, in its environment.
    std::string command(const std::string& arguments) const;
    bool autoctl(const std::string& arguments, std::string& output) const;
    bool createNode(int node, std::string& why);
    void stop(Process& process);
    // The last lines of each pg_autoctl's log, to tell why a start failed.
    std::string logs() const;

    std::string bin_, root_, address_;
    Process monitor_;
    Process nodes_[2];
};
