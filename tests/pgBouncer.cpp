/*
 * Writes a PgBouncer configuration into a new folder under /tmp, starts the daemon on it and keeps
 * its process id. start() has to succeed before an address from through() can be used. The
 * destructor works from the stored folder and id, so the folder goes even after a start that
 * failed halfway.
 */
#include "pgBouncer.h"
#include "pgShell.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using pgShell::shell;
using pgShell::kOwner;
const char kProgram[] = "/usr/sbin/pgbouncer";

}  // namespace

bool PgBouncer::start(const std::string& clusterFolder, std::string& why, const std::string& poolMode, int poolSize, int serverPort) {
    if (access(kProgram, X_OK) != 0) {
        why = std::string(kProgram) + " is missing; scripts/test-deps.sh installs Debian's pgbouncer";
        return false;
    }
    char pattern[] = "/tmp/atm-pgbouncer.XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder";
        return false;
    }
    folder_ = pattern;
    std::ofstream(folder_ + "/users.txt") << "\"atm\" \"\"\n";
    std::ofstream(folder_ + "/pgbouncer.ini")
        << "[databases]\n* = host=" << clusterFolder << " port=" << serverPort << "\n"
        << "[pgbouncer]\nlisten_addr =\nlisten_port = 6432\nunix_socket_dir = " << folder_ << "\n"
        << "auth_type = trust\nauth_file = " << folder_ << "/users.txt\n"
        << "pool_mode = " << poolMode << "\ndefault_pool_size = " << poolSize << "\nmax_client_conn = 100\n"
        << "logfile = " << folder_ << "/log\npidfile = " << folder_ << "/pid\n";
    std::string output;
    const std::string run = std::string(kProgram) + " -d " + folder_ + "/pgbouncer.ini";
    const bool root = geteuid() == 0;
    // mkdtemp opens the folder to its maker alone; the daemon, run as the owner, must read its
    // settings and write its log, pid file and socket there.
    if (root) shell("chown -R " + std::string(kOwner) + " " + folder_, output);
    if (!shell(root ? "/usr/sbin/runuser -u " + std::string(kOwner) + " -- " + run : run, output)) {
        why = "pgbouncer did not start: " + output;
        return false;
    }
    // With -d the daemon goes on in the background, so its id is read from the pid file, tried 100
    // times 50 ms apart, about 5 s.
    for (int i = 0; i < 100 && pid_ == 0; ++i) {
        std::ifstream pidFile(folder_ + "/pid");
        pidFile >> pid_;
        if (pid_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ == 0) why = "pgbouncer wrote no process id";
    return pid_ != 0;
}

PgBouncer::~PgBouncer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Signal 0 only asks whether the process still exists; the folder is kept until it has
        // gone or about 5 s have passed.
        for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string output;
    if (!folder_.empty()) shell("rm -rf " + folder_, output);
}

std::string PgBouncer::through(const std::string& address) const {
    const std::size_t at = address.find("@/"), query = address.find('?');
    return "postgresql://atm:SeCrEt-77@/" + address.substr(at + 2, query - at - 2) + "?host=" + folder_ +
           "&port=6432";
}
