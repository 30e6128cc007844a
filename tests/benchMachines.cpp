/*
 * Forks processes that each deposit 1 over and over on an account of their own, and measures how
 * soon after a given moment each one had a deposit confirmed. The parent waits until every child
 * has sent a ready byte, then releases them together through one shared pipe. Closing a second
 * shared pipe ends the run; only then do the children send back their recorded times, which the
 * parent turns into seconds.
 */
#include "benchMachines.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engineChoice.h"

namespace {

// One machine: deposits of 1 on its account from the byte on `go` until
// `stop` ends; then the time of each confirmation written to `out`. A
// deposit refused ends it (status 3) after those times.
void depositsUntilStopped(const std::string& number, int go, int stop, int out) {
    accountFile::Record current;
    const decimal::Number one = readyToDeposit(number, go, out, current);
    std::vector<long long> times;
    int status = 0;
    for (;;) {
        // Nothing is ever written to `stop`: the parent closing its end makes poll report a
        // hang-up, which comes back even though only POLLIN is asked for. The zero timeout keeps
        // this check from delaying the next deposit.
        pollfd ended{stop, POLLIN, 0};
        if (poll(&ended, 1, 0) != 0) break;
        if (machineEngine().deposit(current, one) != bank::Outcome::done) {
            status = 3;
            break;
        }
        times.push_back(DepositingCrowd::now());
    }
    if (status == 0) machineEngine().idle();
    const std::size_t bytes = times.size() * sizeof(long long);
    if (write(out, times.data(), bytes) != static_cast<ssize_t>(bytes)) _exit(4);
    _exit(status);
}

}  // namespace

std::string accountOf(int machine, bool shared) { return shared ? "9000" : std::to_string(9000 + machine); }

bank::Engine& machineEngine() {
    static bank::Chosen chosen = bank::chooseEngine();
    if (chosen.engine() == nullptr) _exit(chosen.refuse());
    return *chosen.engine();
}

// Choosing the engine and refreshing the record come before the ready byte, so that setup is over
// before the deposits start.
decimal::Number readyToDeposit(const std::string& number, int go, int out, accountFile::Record& current) {
    machineEngine();
    current = accountFile::Record{number, "x", {}};
    machineEngine().refresh(current);
    char byte = 0;
    if (write(out, &byte, 1) != 1 || read(go, &byte, 1) != 1) _exit(5);
    decimal::Number one;
    bool negative = false;
    decimal::parse("1", one, negative);
    return one;
}

long long DepositingCrowd::now() {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool DepositingCrowd::start(const std::string& folder, int machines) {
    int go[2], stop[2];
    if (pipe(go) != 0 || pipe(stop) != 0) return false;
    for (int m = 0; m < machines; ++m) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // A child that kept its copy of the write end of `stop` would hold that pipe open, and
            // no machine would see it end.
            close(go[1]);
            close(stop[1]);
            if (chdir(folder.c_str()) != 0) _exit(2);
            depositsUntilStopped(accountOf(m, false), go[0], stop[0], fds[1]);
        }
        close(fds[1]);
        pids_.push_back(pid);
        pipes_.push_back(fds[0]);
    }
    close(go[0]);
    close(stop[0]);
    stop_ = stop[1];
    char ready = 0;
    for (int fd : pipes_) {
        if (read(fd, &ready, 1) != 1) return false;
    }
    // Each machine reads exactly one byte, so one byte per machine releases them all.
    const std::string bytes(static_cast<std::size_t>(machines), 'g');
    const bool started = write(go[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(go[1]);
    return started;
}

std::vector<double> DepositingCrowd::stop(long long from) {
    if (stop_ >= 0) close(stop_);
    stop_ = -1;
    std::vector<double> firsts;
    for (std::size_t m = 0; m < pipes_.size(); ++m) {
        std::vector<long long> times;
        long long t = 0;
        std::size_t got = 0;
        char* into = reinterpret_cast<char*>(&t);
        // A read may end inside a value; `got` keeps the part already had until all its bytes are
        // in. Reading to the end before waitpid matters: a child with more times than the pipe
        // holds blocks in write until they are read.
        for (ssize_t n; (n = read(pipes_[m], into + got, sizeof t - got)) > 0;) {
            got += static_cast<std::size_t>(n);
            if (got == sizeof t) {
                times.push_back(t);
                got = 0;
            }
        }
        close(pipes_[m]);
        int status = 0;
        waitpid(pids_[m], &status, 0);
        // With `from` at 2000000000 and times 1900000000 and 2500000000, the result is 0.5; with
        // no later time it is -1.
        const auto after = std::find_if(times.begin(), times.end(), [&](long long at) { return at > from; });
        firsts.push_back(after == times.end() ? -1 : static_cast<double>(*after - from) / 1e9);
    }
    pids_.clear();
    pipes_.clear();
    return firsts;
}
