/*
 * Starts a program on a pseudo-terminal of 40 rows by 100 columns and plays the person in front of
 * it. The child gets the slave side as its standard streams; the parent types into the master and
 * collects output in raw_ through drain(). The waiting methods drain as they go, so a program with
 * much to print does not block on a full terminal buffer. Matching works on text cleaned from the
 * whole of raw_, with cursor_ marking the end of the last match, so calls to waitFor() must follow
 * the order in which texts appear.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string foldLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR not followed by LF is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Takes out ESC [ ... final, ESC ] ... BEL or ESC \, and other two-byte
// escapes.
std::string withoutEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x1b') {
            out += text[i];
            continue;
        }
        // A sequence cut off at the end yields nothing. The whole output is cleaned anew each
        // time, so it is judged again once its rest has arrived.
        if (i + 1 >= text.size()) break;
        char kind = text[++i];
        if (kind == '[') {
            while (i + 1 < text.size() && !(text[i + 1] >= 0x40 && text[i + 1] <= 0x7e)) ++i;
            // Steps onto the final byte, which the loop's own increment then passes. For ESC [ 2 J
            // the scan stops at 2 and this moves to J.
            ++i;
        } else if (kind == ']') {
            while (i + 1 < text.size() && text[i + 1] != '\a' && text[i + 1] != '\x1b') ++i;
            ++i;
            if (i < text.size() && text[i] == '\x1b') ++i;
        }
    }
    return out;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TerminalRun::TerminalRun(const std::string& program, const std::string& folder, const std::vector<std::string>& env)
    : TerminalRun(std::vector<std::string>{program}, folder, env, false) {}

TerminalRun::TerminalRun(const std::vector<std::string>& command, const std::string& folder,
                         const std::vector<std::string>& env, bool stripEscapes, bool jobControl)
    : stripEscapes_(stripEscapes) {
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = 40;
    size.ws_col = 100;
    // On failure pid_ and both descriptors stay -1, which the destructor takes as nothing to end
    // or close.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Only a session leader can take a controlling terminal, so setsid() has to come before
        // TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        if (slave_ > 2) close(slave_);
        close(master_);
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (jobControl) {
            // Like a shell: the program in a process group of its own, in the
            // foreground; this process waits for it and ends as it ends.
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
            } else {
                // Both processes set the group, so it exists whichever of them runs first;
                // tcsetpgrp() needs it.
                setpgid(job, job);
                tcsetpgrp(0, job);
                int status = 0;
                while (waitpid(job, &status, 0) < 0) {
                }
                if (WIFSIGNALED(status)) {
                    // Ends by the same signal as the program, so that waitExit() reports that
                    // signal and not an ordinary exit.
                    signal(WTERMSIG(status), SIG_DFL);
                    kill(getpid(), WTERMSIG(status));
                }
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
            }
        }
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execve() does not search PATH, so command[0] must be a path. It returns only on failure,
        // and the child then exits with 127; 126 means the folder could not be entered.
        execve(command[0].c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Without this, the read loop in drain() would block once the output is used up, and type()
    // could block on a full buffer.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalRun::~TerminalRun() {
    // A status other than -1 means waitExit() has already reaped the child, and its process id may
    // belong to another process by now.
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void TerminalRun::type(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(master_, keys.data() + done, keys.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            // The program may be stuck writing output and so not reading keys; taking its output
            // lets both go on.
            drain(10);
        }
    }
}

void TerminalRun::drain(int timeoutMs) {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        raw_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool TerminalRun::waitFor(const std::string& text, int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        std::string folded = cleaned();
        // Searched before the deadline is checked, so text that has already been collected matches
        // even with a timeout of 0.
        std::size_t at = folded.find(text, cursor_);
        if (at != std::string::npos) {
            cursor_ = at + text.size();
            return true;
        }
        long long left = deadline - nowMs();
        if (left <= 0) return false;
        drain(static_cast<int>(left < 50 ? left : 50));
    }
}

bool TerminalRun::waitForKeyMode(int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        struct termios t = settings();
        if ((t.c_lflag & (ICANON | ECHO)) == 0) return true;
        drain(5);
    }
    return false;
}

std::string TerminalRun::cleaned() {
    if (!stripEscapes_) return foldLineEnds(raw_);
    std::string out;
    for (char c : withoutEscapes(raw_)) {
        // Here every CR goes, not just those before LF.
        if (c != '\r') out += c;
    }
    return out;
}

std::string TerminalRun::screen() {
    drain(0);
    return cleaned();
}

std::string TerminalRun::rest() { return screen().substr(cursor_); }

int TerminalRun::waitExit(int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    while (status_ == -1 && nowMs() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            break;
        }
        // Keeps reading while waiting, since a program blocked on output would never end.
        drain(10);
    }
    // Collects what was printed just before the end. The result is a raw wait status, to be read
    // with WIFEXITED and the like; later calls return the same one.
    drain(0);
    return status_;
}

// Under job control pid_ is the waiting session leader, not the program; foregroundJob() gives the
// program.
void TerminalRun::sendSignal(int sig) { kill(pid_, sig); }

namespace {

// Whether process `pid` is stopped (state "T" in /proc/<pid>/stat).
bool isStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself contain one, so the last one is
    // sought; the state follows after a space.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

}  // namespace

void TerminalRun::continueJob() {
    pid_t job = tcgetpgrp(master_);
    if (job <= 0) return;
    // As a shell does: fg once the job has stopped (a continue that came
    // before the stop would be lost), or after five seconds.
    for (int i = 0; i < 500 && !isStopped(job); ++i) usleep(10000);
    // The negative id addresses the whole process group.
    kill(-job, SIGCONT);
}

pid_t TerminalRun::foregroundJob() const {
    const pid_t job = tcgetpgrp(master_);
    return job > 0 ? job : -1;
}

struct termios TerminalRun::settings() const {
    struct termios t;
    std::memset(&t, 0, sizeof t);
    // Asks the slave side, which the parent keeps open, so this also works after the program has
    // ended.
    tcgetattr(slave_, &t);
    return t;
}

bool atTheMenu(TerminalRun& machine, const std::string& number, const std::string& password) {
    if (!machine.waitFor("    请输入您的账号：")) return false;
    machine.type(number + "\r");
    // The password is typed only once echo and line mode are off, so that it arrives as single
    // keys.
    if (!machine.waitForKeyMode()) return false;
    machine.type(password + "\r");
    return machine.waitFor("    请输入操作数字编号：");
}
