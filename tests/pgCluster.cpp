/*
 * Runs one PostgreSQL server for the whole program, in a folder under /tmp that holds its data,
 * log and socket. The first call of shared() creates and starts it, and later calls return the
 * same object, or null again if that attempt failed. Tests then ask it for databases of their own,
 * and an exit handler destroys it.
 */
#include "pgCluster.h"
#include "pgShell.h"

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using pgShell::shell;
using pgShell::kOwner;
using pgShell::kSuperuser;
using pgShell::serverBin;

std::string why;

std::unique_ptr<PgCluster>& instance() {
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

}  // namespace

PgCluster* PgCluster::shared() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgCluster> cluster(new PgCluster());
        if (cluster->create()) {
            instance() = std::move(cluster);
            // Registered after instance() has built its static pointer, so at exit this handler
            // runs before that pointer's own destructor and finds it intact.
            std::atexit([] { instance().reset(); });
        }
    }
    return instance().get();
}

const std::string& PgCluster::whyNot() { return why; }

bool PgCluster::installed() { return !serverBin().empty(); }

bool PgCluster::asOwner(const std::string& command, std::string& output) const { return pgShell::asOwner(command, output); }

bool PgCluster::create() {
    if (!pgShell::prepare(bin_, why)) return false;
    std::string output;
    char pattern[] = "/tmp/atm-pg.XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder";
        return false;
    }
    folder_ = pattern;
    if (geteuid() == 0) shell("chown " + std::string(kOwner) + " " + folder_, output);
    if (!pgShell::newDataFolder(bin_, folder_ + "/data", output)) {
        why = "initdb failed: " + output;
        return false;
    }
    if (!start()) {
        why = "the server did not start: " + output;
        return false;
    }
    return true;
}

bool PgCluster::start() {
    std::string output;
    return asOwner(bin_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ + "/log -w -t 30 -o \"-k " + folder_ +
                       " -c listen_addresses='' -c max_connections=60\" start",
                   output);
}

bool PgCluster::stop() {
    std::string output;
    // An immediate stop skips the shutdown checkpoint, so the next start() recovers from the
    // write-ahead log, as after a crash.
    return asOwner(bin_ + "/pg_ctl -D " + folder_ + "/data -w -m immediate stop", output);
}

bool PgCluster::restart() { return stop() && start(); }

std::string PgCluster::newDatabase() {
    // The process id and a counter make the name, such as "bank4711_1" and then "bank4711_2"; a
    // failed createdb uses up its number too.
    const std::string name = "bank" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    std::string output;
    if (!shell(bin_ + "/createdb -h " + folder_ + " -U " + kSuperuser + " " + name, output)) return "";
    return "postgresql://" + std::string(kSuperuser) + ":SeCrEt-77@/" + name + "?host=" + folder_;
}

PgCluster::~PgCluster() {
    // Empty when create() failed before it had a folder: there is nothing to stop or remove.
    if (folder_.empty()) return;
    stop();
    std::string output;
    shell("rm -rf " + folder_, output);
}
