/*
 * Builds a pg_auto_failover formation on loopback for tests: a monitor and two PostgreSQL nodes,
 * which can be killed and started again while SQL is sent to them. create() does the whole setup,
 * and the address it leaves in address_ is what createBank() hands to the admin program. Servers
 * run as background children whose pids are kept, while short pg_autoctl and psql commands run to
 * their end. A started child says nothing of its success, so progress is learned by polling the
 * monitor through state(). Folders, sockets and logs all lie under root_, which the destructor
 * deletes after stopping the servers.
 */
#include "pgAutoFailover.h"
#include "pgShell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using pgShell::kOwner;
using pgShell::shell;
const char kAutoctl[] = "/usr/bin/pg_autoctl";
using Clock = std::chrono::steady_clock;

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The text of the JSON string field `name` in `object`; empty when absent.
std::string field(const std::string& object, const std::string& name) {
    // Matches exactly one space after the colon, and only a string value: a null or a number has
    // no opening quote there and so counts as absent.
    const std::string key = "\"" + name + "\": \"";
    const std::size_t at = object.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return object.substr(from, object.find('"', from) - from);
}

// Reaps the child `pid`, waiting up to `seconds`; true once it is reaped.
bool reap(pid_t pid, int seconds) {
    // The child is looked at before the clock, so even 0 seconds gives one check.
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    do {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        pause(50);
    } while (Clock::now() < until);
    return false;
}

}  // namespace

// An empty answer means that everything was found; create() goes on only then.
std::string PgAutoFailover::whyMissing() {
    if (access(kAutoctl, X_OK) != 0) {
        return std::string(kAutoctl) +
               " is missing; scripts/test-deps.sh installs pg-auto-failover-cli and postgresql-NN-auto-failover";
    }
    const std::string bin = pgShell::serverBin();
    if (bin.empty()) return "PostgreSQL is not installed; scripts/test-deps.sh installs it";
    // /usr/lib/postgresql/NN/bin: the extension of the same major.
    const std::string major = bin.substr(20, bin.find('/', 20) - 20);
    // The folder prefix is 20 characters long: in /usr/lib/postgresql/16/bin the next slash is at
    // 22, so two characters are taken and the major is 16.
    const std::string control = "/usr/share/postgresql/" + major + "/extension/pgautofailover.control";
    if (access(control.c_str(), R_OK) != 0) {
        return control + " is missing; scripts/test-deps.sh installs postgresql-" + major + "-auto-failover";
    }
    return "";
}

// The names go without their prefix, which create() adds: the first becomes
// pgautofailover.health_check_period = '1000'.
PgAutoFailover::Settings PgAutoFailover::tunedTimings() {
    return {{"health_check_period", "1000"},          {"health_check_timeout", "1000"},
            {"health_check_max_retries", "1"},        {"health_check_retry_delay", "500"},
            {"node_considered_unhealthy_timeout", "3000"}, {"primary_demote_timeout", "5000"}};
}

bool PgAutoFailover::autoctl(const std::string& arguments, std::string& output) const {
    return pgShell::asOwner(command(arguments), output);
}

// The paths stand unquoted in the command line, so root_ and bin_ must hold no spaces or shell
// characters.
std::string PgAutoFailover::command(const std::string& arguments) const {
    // Its files under the formation's folder, and the servers' Unix sockets
    // there too (PGHOST for its own connections, PG_REGRESS_SOCK_DIR for
    // the servers it starts), not in the system's folders.
    return "/usr/bin/env HOME=" + root_ + " XDG_CONFIG_HOME=" + root_ + "/config XDG_DATA_HOME=" + root_ +
           "/share XDG_RUNTIME_DIR=" + root_ + "/run PGHOST=" + root_ + " PG_REGRESS_SOCK_DIR=" + root_ +
           " PATH=" + bin_ + ":/usr/bin:/bin " + kAutoctl + " " + arguments;
}

// True means only that the fork worked. A command that cannot run ends in the child with 126 or
// 127, and the caller notices by polling for the state it expects.
bool PgAutoFailover::background(Process& process, const std::string& arguments, const std::string& log,
                                std::string& why) {
    // `exec`: the shell becomes runuser (or pg_autoctl), the top of the tree.
    const std::string env = command(arguments);
    const std::string line =
        "exec " + (geteuid() == 0 ? "/usr/sbin/runuser -u " + std::string(kOwner) + " -- " + env : env);
    // Made before the fork: the child of a process with threads calls
    // nothing that allocates.
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    const std::string logPath = root_ + "/" + log;
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    if (pid == 0) {
        // A session of its own: no signal of the test's terminal reaches it.
        setsid();
        // Appending keeps the earlier output when a restarted node writes to the same log.
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int in = open("/dev/null", O_RDONLY);
        // _exit, not exit: the child must not run the test program's exit handlers or flush its
        // copied output buffers.
        if (out < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    process.pid = pid;
    return true;
}

// Nodes count from 1, the array from 0. The port must be chosen before the call. With --run the
// process that creates the node stays on as its keeper, so the pid kept here is also the one to
// kill later.
bool PgAutoFailover::createNode(int node, std::string& why) {
    Process& process = nodes_[node - 1];
    const std::string name = "node" + std::to_string(node);
    process.folder = root_ + "/" + name;
    return background(process,
                      "create postgres --pgdata " + process.folder + " --pgctl " + bin_ + "/pg_ctl --pgport " +
                          std::to_string(process.port) +
                          " --hostname 127.0.0.1 --listen 127.0.0.1 --auth trust --no-ssl --monitor "
                          "'postgres://autoctl_node@127.0.0.1:" +
                          std::to_string(monitor_.port) + "/pg_auto_failover?sslmode=prefer' --name " + name +
                          " --username atm --dbname bank --run",
                      name + ".log", why);
}

// On failure, why holds the reason and whatever has been started stays up; the destructor clears
// it away, since root_ is set before the first server starts.
bool PgAutoFailover::create(std::string& why, const Settings& monitorSettings) {
    why = whyMissing();
    if (!why.empty() || !pgShell::prepare(bin_, why)) return false;
    char pattern[] = "/tmp/atm-paf.XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder";
        return false;
    }
    root_ = pattern;
    std::string output;
    // mkdtemp gives the folder to its creator alone, so under root the servers' user could not
    // enter it without this.
    if (geteuid() == 0) shell("chown " + std::string(kOwner) + " " + root_, output);
    monitor_.port = pgShell::freePort();
    nodes_[0].port = pgShell::freePort();
    nodes_[1].port = pgShell::freePort();
    // No server has taken its port yet when the next one is asked for, so two answers could be the
    // same.
    if (monitor_.port == 0 || nodes_[0].port == 0 || nodes_[1].port == 0 || monitor_.port == nodes_[0].port ||
        monitor_.port == nodes_[1].port || nodes_[0].port == nodes_[1].port) {
        why = "no free loopback ports";
        return false;
    }

    monitor_.folder = root_ + "/monitor";
    // Created without --run, so that the settings below are written before the monitor is run for
    // use.
    if (!autoctl("create monitor --pgdata " + monitor_.folder + " --pgctl " + bin_ + "/pg_ctl --pgport " +
                     std::to_string(monitor_.port) + " --hostname 127.0.0.1 --auth trust --no-ssl",
                 output) ||
        !autoctl("config set --pgdata " + monitor_.folder + " postgresql.listen_addresses 127.0.0.1", output)) {
        why = "pg_autoctl create monitor failed: " + output;
        return false;
    }
    {
        // PostgreSQL reads this file after postgresql.conf and the last value of a setting wins,
        // so lines added at the end take effect. The block closes the file before the monitor
        // starts.
        std::ofstream settings(monitor_.folder + "/postgresql.auto.conf", std::ios::app);
        for (const auto& one : monitorSettings) settings << "pgautofailover." << one.first << " = '" << one.second << "'\n";
    }
    if (!background(monitor_, "run --pgdata " + monitor_.folder, "monitor.log", why)) return false;
    bool up = false;
    // At least 60 seconds in all: 600 tries with 100 ms between them.
    for (int tries = 0; tries < 600 && !up; ++tries) {
        up = autoctl("show state --pgdata " + monitor_.folder, output);
        if (!up) pause(100);
    }
    if (!up) {
        why = "the monitor did not answer: " + output;
        return false;
    }

    // Node 2 is created only once node 1 is settled as single, so node 1 is the one that becomes
    // primary and node 2 joins as its secondary.
    if (!createNode(1, why) || !awaitState(1, "single", 120, why) || !createNode(2, why)) {
        why += logs();
        return false;
    }
    // The secondary's base backup waits for a checkpoint that the primary
    // spreads over minutes: each CHECKPOINT here ends it at once.
    const auto until = Clock::now() + std::chrono::seconds(300);
    for (;;) {
        // Reported and assigned must agree on both nodes: an assigned state alone is only what the
        // monitor wants, not what the node has reached.
        if (state(1).reported == "primary" && state(1).assigned == "primary" && state(2).reported == "secondary" &&
            state(2).assigned == "secondary") {
            break;
        }
        if (Clock::now() > until) {
            // With 0 seconds this looks once and, if node 2 is not there yet, leaves both nodes'
            // states in why for the message below.
            awaitState(2, "secondary", 0, why);
            why = "no primary and secondary within 300 s: " + why + logs();
            return false;
        }
        // The result is not checked, as the next round sends the command again.
        sql(1, "postgres", "CHECKPOINT", output);
        pause(1000);
    }
    // Commits wait for the secondary: it is in the primary's quorum.
    for (int tries = 0;; ++tries) {
        // psql prints the bare value and a line end, hence the comparison with "1\n".
        if (sql(1, "postgres", "SELECT count(*) FROM pg_stat_replication WHERE sync_state IN ('sync', 'quorum')",
                output) &&
            output == "1\n") {
            break;
        }
        if (tries == 600) {
            why = "the secondary is not synchronous: " + output;
            return false;
        }
        pause(100);
    }
    if (!sql(1, "bank", "GRANT pg_monitor TO atm", output) ||
        !autoctl("show uri --pgdata " + monitor_.folder + " --formation default", output)) {
        why = "the bank's role or the formation's URI: " + output;
        return false;
    }
    const std::size_t scheme = output.find("://");
    if (scheme == std::string::npos) {
        why = "no URI: " + output;
        return false;
    }
    address_ = output.substr(0, scheme + 3) + "atm@" + output.substr(scheme + 3);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == ' ')) address_.pop_back();
    return true;
}

// The shell changes folder first, so admin must be an absolute path or a command found in PATH,
// and "import ." reads that folder. A failed init skips the import. The address is quoted because
// a URI's & would otherwise split the command.
bool PgAutoFailover::createBank(const std::string& admin, const std::string& folder, std::string& why) const {
    return shell("cd '" + folder + "' && ATM_BANK='" + address_ + "' " + admin + " init && ATM_BANK='" + address_ +
                     "' " + admin + " import .",
                 why);
}

// The pid is cleared only after the tree was killed, which is what lets restart() start the node
// again and makes stop() pass it by.
bool PgAutoFailover::kill(int node) {
    Process& process = nodes_[node - 1];
    if (process.pid <= 0 || !pgShell::killTree(process.pid)) return false;
    reap(process.pid, 10);
    process.pid = -1;
    return true;
}

// Uses run on the folder that createNode() filled, so the node comes back with its old data and
// port. The node must have been ended by kill() first.
bool PgAutoFailover::restart(int node, std::string& why) {
    Process& process = nodes_[node - 1];
    if (process.pid > 0) {
        why = "node " + std::to_string(node) + " still runs";
        return false;
    }
    return background(process, "run --pgdata " + process.folder, "node" + std::to_string(node) + ".log", why);
}

// Both fields are empty when the monitor does not answer or does not know the node; that equals no
// wanted state, so pollers simply try again.
PgAutoFailover::State PgAutoFailover::state(int node) const {
    std::string json;
    if (!autoctl("show state --json --pgdata " + monitor_.folder, json)) return {};
    const std::size_t at = json.find("\"nodename\": \"node" + std::to_string(node) + "\"");
    if (at == std::string::npos) return {};
    // The nearest braces around the name bound the node's object, which holds as long as the
    // object has no braces inside it.
    const std::size_t begin = json.rfind('{', at), end = json.find('}', at);
    const std::string object = json.substr(begin, end - begin);
    return {field(object, "current_group_state"), field(object, "assigned_group_state")};
}

// why is written only on failure. The states in it are read afresh, so they can be newer than
// those that failed the check.
bool PgAutoFailover::awaitState(int node, const std::string& wanted, int seconds, std::string& why) const {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const State now = state(node);
        if (now.reported == wanted && now.assigned == wanted) return true;
        if (Clock::now() >= until) break;
        pause(200);
    }
    why = "node " + std::to_string(node) + " is not " + wanted + ":";
    for (int n = 1; n <= 2; ++n) {
        const State now = state(n);
        why += " node" + std::to_string(n) + " " + now.reported + "/" + now.assigned;
    }
    return false;
}

// The statement stands in double quotes on a shell command line: single quotes are fine in it, but
// double quotes, $ and backquotes are not. Connects through the Unix socket in root_.
bool PgAutoFailover::sql(int node, const std::string& database, const std::string& statement,
                         std::string& output) const {
    return pgShell::asOwner(bin_ + "/psql -X -q -A -t -h " + root_ + " -p " + std::to_string(port(node)) + " -d " +
                                database + " -c \"" + statement + "\"",
                            output);
}

// Must be called while the formation exists, as the logs go with the folder.
std::string PgAutoFailover::logs() const {
    std::string all, output;
    for (const char* log : {"monitor.log", "node1.log", "node2.log"}) {
        shell("tail -n 12 " + root_ + "/" + log, output);
        all += std::string("\n") + log + ":\n" + output;
    }
    return all;
}

void PgAutoFailover::stop(Process& process) {
    // This also guards the signal below: to kill(), a pid of 0 means the caller's own process
    // group and -1 every process it may signal.
    if (process.pid <= 0) return;
    // pg_autoctl stops its PostgreSQL on SIGTERM (runuser passes it on);
    // one that does not end is killed.
    ::kill(process.pid, SIGTERM);
    if (!reap(process.pid, 20)) {
        pgShell::killTree(process.pid);
        reap(process.pid, 10);
    }
    process.pid = -1;
}

PgAutoFailover::~PgAutoFailover() {
    // Empty when create() never got as far as its folder; then nothing was started and there is
    // nothing to delete.
    if (root_.empty()) return;
    stop(nodes_[0]);
    stop(nodes_[1]);
    stop(monitor_);
    std::string output;
    shell("rm -rf " + root_, output);
}
