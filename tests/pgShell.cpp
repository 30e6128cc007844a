#include "pgShell.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <glob.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace pgShell {

bool shell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return pclose(pipe) == 0;
}

std::string serverBin() {
    glob_t found{};
    std::vector<std::string> bins;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) bins.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
    if (bins.empty()) return "";
    std::sort(bins.begin(), bins.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 20) < std::atoi(b.c_str() + 20);
    });
    return bins.back().substr(0, bins.back().size() - 7);
}

bool prepare(std::string& bin, std::string& why) {
    bin = serverBin();
    if (bin.empty()) {
        why = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); scripts/test-deps.sh installs it";
        return false;
    }
    if (geteuid() != 0 || getpwnam(kOwner)) return true;
    // Tests start at once on a new machine: one makes the user while the
    // others wait for it, then see it. Two useradd at once fail, or leave a
    // runuser switched to an id whose entry was rewritten meanwhile.
    const int guard = open("/tmp/atm-pg-useradd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard < 0 || flock(guard, LOCK_EX) != 0) {
        why = "cannot lock /tmp/atm-pg-useradd.lock to make the user " + std::string(kOwner);
        if (guard >= 0) close(guard);
        return false;
    }
    std::string output;
    const bool made = getpwnam(kOwner) ||
        shell("/usr/sbin/useradd --system --no-create-home --shell /usr/sbin/nologin " + std::string(kOwner), output);
    close(guard);
    if (!made) why = "cannot make the unprivileged user " + std::string(kOwner) + ": " + output;
    return made;
}

bool asOwner(const std::string& command, std::string& output) {
    if (geteuid() != 0) return shell(command, output);
    return shell("/usr/sbin/runuser -u " + std::string(kOwner) + " -- " + command, output);
}

bool newDataFolder(const std::string& bin, const std::string& data, std::string& output) {
    const std::string initdb = bin + "/initdb -A trust -U " + std::string(kSuperuser) + " -E UTF8 --locale=C --no-sync";
    // One template per server version, user and initdb line, so that a
    // change of any of them makes a new one.
    const std::string name = "/tmp/atm-pg-template-" + std::to_string(geteuid()) + "-" +
                             std::to_string(std::hash<std::string>{}(initdb));
    struct stat info {};
    if (stat((name + "/PG_VERSION").c_str(), &info) != 0) {
        // Made aside and renamed into place whole: a test killed meanwhile
        // leaves no half template, and of two made at once one wins.
        char pattern[] = "/tmp/atm-pg-template-new.XXXXXX";
        if (!mkdtemp(pattern)) {
            output = "no temporary folder";
            return false;
        }
        const std::string aside = pattern;
        if (geteuid() == 0) shell("chown " + std::string(kOwner) + " " + aside, output);
        const bool made = asOwner(initdb + " -D " + aside + "/data", output);
        if (made && rename((aside + "/data").c_str(), name.c_str()) != 0 &&
            stat((name + "/PG_VERSION").c_str(), &info) != 0) {
            output = "cannot put the template cluster in place at " + name;
            std::string ignored;
            shell("rm -rf " + aside, ignored);
            return false;
        }
        std::string ignored;
        shell("rm -rf " + aside, ignored);
        if (!made) return false;
    }
    return asOwner("cp -a " + name + " " + data, output);
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (name) state ppid …: the name may hold spaces and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            children.push_back(pid);
        }
    }
    closedir(proc);
    return children;
}

bool killTree(pid_t top) {
    // Stopped from the top down, so that no process of the tree starts
    // another one after its parent has been listed.
    if (::kill(top, SIGSTOP) != 0) return false;
    std::vector<pid_t> tree = {top};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (pid_t child : childrenOf(tree[i])) {
            ::kill(child, SIGSTOP);
            tree.push_back(child);
        }
    }
    for (pid_t pid : tree) ::kill(pid, SIGKILL);
    for (int tries = 0; tries < 100 && ::kill(top, 0) == 0; ++tries) {
        // A zombie of a child of this process answers kill(0) until it is
        // reaped: its state in /proc tells.
        std::ifstream stat("/proc/" + std::to_string(top) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && line.compare(close, 3, ") Z") == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace pgShell
