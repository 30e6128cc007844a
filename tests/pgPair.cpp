/*
 * Builds a primary server and a streaming standby under one temporary folder, and lets a test
 * kill, promote, stop and query them. create() goes in a fixed order: the primary must run before
 * pg_basebackup can copy it, and the copy needs its own settings before it starts as a standby.
 * The folders and ports chosen there are what the other methods use to reach each server. The
 * server programs run through pg_ctl as the owner, while createdb and psql run as the caller and
 * connect over the sockets.
 */
#include "pgPair.h"
#include "pgShell.h"

#include <glob.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using pgShell::shell;
using pgShell::kOwner;
using pgShell::kSuperuser;
using pgShell::serverBin;
using pgShell::freePort;
const char kStandbyName[] = "standby";

// Adds to the end of the file and creates it when missing, which is how an empty `lines` makes
// standby.signal. False when the file cannot be opened.
bool append(const std::string& path, const std::string& lines) {
    std::ofstream out(path, std::ios::app);
    out << lines;
    return static_cast<bool>(out);
}

}  // namespace

bool PgPair::asOwner(const std::string& command, std::string& output) const { return pgShell::asOwner(command, output); }

bool PgPair::startServer(const std::string& folder, int port, std::string& output) const {
    // Options given with -o go on the server's command line and so take precedence over the
    // settings files; -w waits up to 30 s until the server accepts connections.
    return asOwner(bin_ + "/pg_ctl -D " + folder + "/data -l " + folder + "/log -w -t 30 -o \"-k " + folder +
                       " -p " + std::to_string(port) + " -c listen_addresses=127.0.0.1 -c max_connections=60\" start",
                   output);
}

bool PgPair::create(bool synchronous, std::string& why) {
    if (!pgShell::prepare(bin_, why)) return false;
    std::string output;
    char pattern[] = "/tmp/atm-pair.XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder";
        return false;
    }
    root_ = pattern;
    primaryPort_ = freePort();
    standbyPort_ = freePort();
    // freePort() lets go of its port before it returns, so two calls in a row may give the same
    // number.
    if (primaryPort_ == 0 || standbyPort_ == 0 || primaryPort_ == standbyPort_) {
        why = "no free loopback ports";
        return false;
    }
    primary_ = root_ + "/primary";
    standby_ = root_ + "/standby";
    shell("mkdir -p " + primary_ + " " + standby_ + " && chmod 700 " + primary_ + " " + standby_, output);
    if (geteuid() == 0) shell("chown -R " + std::string(kOwner) + " " + root_, output);
    if (!pgShell::newDataFolder(bin_, primary_ + "/data", output)) {
        why = "initdb failed: " + output;
        return false;
    }
    // The primary waits for the standby's flush of every commit when the
    // standby is its synchronous one.
    const std::string names = synchronous ? kStandbyName : "";
    // Written before the first start, so the primary never runs without it. The name must equal
    // the application_name the standby connects with below; otherwise the primary would not count
    // it as synchronous and commits would wait.
    if (!append(primary_ + "/data/postgresql.auto.conf", "synchronous_standby_names = '" + names +
                                                              "'\nsynchronous_commit = on\n") ||
        !startServer(primary_, primaryPort_, output)) {
        why = "the primary did not start: " + output;
        return false;
    }
    // The copy includes the primary's postgresql.auto.conf. The standby's lines are appended after
    // those, and PostgreSQL takes the last value of a setting, so its empty
    // synchronous_standby_names replaces the copied one. -X stream fetches the log written during
    // the copy, and -c fast asks for the checkpoint at once instead of a spread one.
    if (!asOwner(bin_ + "/pg_basebackup -h " + primary_ + " -p " + std::to_string(primaryPort_) + " -U " + kSuperuser + " -D " + standby_ +
                     "/data -X stream -c fast --no-sync",
                 output)) {
        why = "pg_basebackup failed: " + output;
        return false;
    }
    // A standby of its own: once promoted it waits for no standby of its
    // own, so that it takes postings alone.
    if (!append(standby_ + "/data/postgresql.auto.conf", "primary_conninfo = 'host=" + primary_ + " port=" +
                                                              std::to_string(primaryPort_) + " user=" +
                                                              kSuperuser + " application_name=" + kStandbyName +
                                                              "'\nsynchronous_standby_names = ''\n") ||
        !append(standby_ + "/data/standby.signal", "") || !startServer(standby_, standbyPort_, output)) {
        why = "the standby did not start: " + output;
        return false;
    }
    if (geteuid() == 0) shell("chown " + std::string(kOwner) + " " + standby_ + "/data/standby.signal", output);
    const std::string state = synchronous ? "sync" : "async";
    // Up to 300 tries 100 ms apart, so at least 30 s before giving up. The output must be exactly
    // one row, "sync" or "async" with its line end; no row means that the standby is not streaming
    // yet.
    for (int tries = 0; tries < 300; ++tries) {
        if (sql(primary_, "postgres", "SELECT sync_state FROM pg_stat_replication WHERE state = 'streaming'", output) &&
            output == state + "\n") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    why = "the standby did not stream as " + state + ": " + output;
    return false;
}

std::string PgPair::newDatabase() {
    const std::string name = "bank" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    std::string output;
    // In a synchronous pair this commit waits for the standby, so the standby should be running
    // when a database is made.
    if (!shell(bin_ + "/createdb -h " + primary_ + " -p " + std::to_string(primaryPort_) + " -U " + kSuperuser + " " +
                   name,
               output)) {
        return "";
    }
    // libpq pairs hosts and ports by position, tries them in order and passes over a server that
    // refuses writes. The same address therefore leads to the standby once the primary is dead and
    // promote() has returned.
    return "postgresql://" + std::string(kSuperuser) + ":SeCrEt-77@/" + name + "?host=" + primary_ + "," + standby_ +
           "&port=" + std::to_string(primaryPort_) + "," + std::to_string(standbyPort_) + "&target_session_attrs=read-write";
}

pid_t PgPair::postmaster(const std::string& folder) const {
    std::ifstream file(folder + "/data/postmaster.pid");
    long pid = -1;
    file >> pid;
    // The first line of postmaster.pid is the process id. Testing the stream gives -1 both for a
    // missing file and for one without a number.
    return file ? static_cast<pid_t>(pid) : -1;
}

bool PgPair::killPrimary() {
    const pid_t pid = postmaster(primary_);
    return pid > 0 && pgShell::killTree(pid);
}

bool PgPair::promote() {
    std::string output;
    return asOwner(bin_ + "/pg_ctl -D " + standby_ + "/data -w -t 30 promote", output);
}

bool PgPair::stopStandby() {
    std::string output;
    return asOwner(bin_ + "/pg_ctl -D " + standby_ + "/data -w -t 30 -m fast stop", output);
}

bool PgPair::startStandby() {
    std::string output;
    // Same folder and port as before, so addresses already handed out stay valid. Unless it was
    // promoted, standby.signal is still there and it resumes as a standby.
    return startServer(standby_, standbyPort_, output);
}

bool PgPair::sql(const std::string& folder, const std::string& database, const std::string& statement,
                 std::string& output) const {
    // Any folder other than the primary's gets the standby's port.
    const int port = folder == primary_ ? primaryPort_ : standbyPort_;
    // The statement stands in double quotes on a shell command line: single quotes pass unchanged,
    // but double quotes, dollar signs, backquotes and some backslashes would be taken by the
    // shell.
    return shell(bin_ + "/psql -X -q -A -t -h " + folder + " -p " + std::to_string(port) + " -U " + kSuperuser + " -d " + database + " -c \"" +
                     statement + "\"",
                 output);
}

PgPair::~PgPair() {
    if (root_.empty()) return;
    std::string output;
    for (const std::string& folder : {primary_, standby_}) {
        // A standby stopped by stopStandby() has removed its pid file and is skipped. A killed
        // primary leaves its file behind, so pg_ctl is still tried there, and its result is
        // ignored.
        if (postmaster(folder) > 0) asOwner(bin_ + "/pg_ctl -D " + folder + "/data -w -m immediate stop", output);
    }
    shell("rm -rf " + root_, output);
}
