/*
 * Wraps the real file system calls so that tests can read their order and make one fail or stop
 * the process. A platform::fileCalls function builds a record of its call and passes it to
 * record(), which logs it and tells whether to return an error in place of the real call. openFile
 * keeps the shown name under its descriptor, where writeFile, syncFile and closeFile look it up.
 * The log, the armed failure and stop, and their counters are shared by the whole process.
 */
#include "recordingFileCalls.h"

#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <map>

#include "fileCalls.h"

namespace recording {
namespace {

std::vector<std::string> g_calls;
std::map<int, std::string> g_open;
std::string g_failPrefix;
int g_failNth = 0;
int g_seen = 0;
std::string g_stopPrefix;
int g_stopNth = 0;
int g_stopSeen = 0;

// ".123456.txt.4242-0a1b2c3d.tmp" -> ".123456.txt.tmp".
std::string shown(const std::string& path) {
    const std::size_t dot = path.rfind(".tmp");
    if (dot == std::string::npos || dot + 4 != path.size()) return path;
    const std::size_t suffix = path.rfind('.', dot - 1);
    return suffix == std::string::npos ? path : path.substr(0, suffix) + ".tmp";
}

// Records the call; true when it is the one to fail.
bool record(const std::string& call) {
    // Comes before the push, so the call the process stops at is not yet in the list.
    if (g_stopNth != 0 && call.rfind(g_stopPrefix, 0) == 0 && ++g_stopSeen == g_stopNth) raise(SIGSTOP);
    g_calls.push_back(call);
    if (g_failNth == 0 || call.rfind(g_failPrefix, 0) != 0) return false;
    if (++g_seen != g_failNth) return false;
    g_calls.back() += " (failed)";
    errno = EIO;
    return true;
}

}  // namespace

std::vector<std::string>& calls() { return g_calls; }

void clear() {
    g_calls.clear();
    // The armed failure stays and its count starts afresh: after clear(), failCall("fsync", 2)
    // waits for two more fsyncs. The stop's count keeps running.
    g_seen = 0;
}

void failCall(const std::string& prefix, int nth) {
    g_failPrefix = prefix;
    g_failNth = nth;
    g_seen = 0;
}

void stopBefore(const std::string& prefix, int nth) {
    g_stopPrefix = prefix;
    g_stopNth = nth;
    g_stopSeen = 0;
}

}  // namespace recording

namespace platform {
namespace fileCalls {

using recording::record;

int openFile(const char* path, int flags, mode_t mode) {
    if (record("open " + recording::shown(path))) return -1;
    int fd = open(path, flags, mode);
    if (fd >= 0) recording::g_open[fd] = recording::shown(path);
    return fd;
}

ssize_t writeFile(int fd, const void* data, size_t size) {
    if (record("write " + recording::g_open[fd])) return -1;
    return write(fd, data, size);
}

int syncFile(int fd) {
    if (record("fsync " + recording::g_open[fd])) return -1;
    return fsync(fd);
}

int closeFile(int fd) {
    std::string name = recording::g_open[fd];
    recording::g_open.erase(fd);
    if (record("close " + name)) {
        // A close made to fail still gives the descriptor back, so the test does not leak it.
        close(fd);
        return -1;
    }
    return close(fd);
}

int renameFile(const char* from, const char* to) {
    if (record("rename " + recording::shown(from) + " " + to)) return -1;
    return rename(from, to);
}

int unlinkFile(const char* path) {
    if (record("unlink " + recording::shown(path))) return -1;
    return unlink(path);
}

DIR* openFolder(const char* path) {
    if (record("opendir " + std::string(path))) return nullptr;
    return opendir(path);
}

}  // namespace fileCalls
}  // namespace platform
