// A program in the background (a teller machine, or atm_admin with its
// arguments): its process id, and its standard output read as it comes by a
// thread of its own. Its input is given at the start and then closed, or,
// with `moreInput`, kept open for type() until endInput().
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Machine {
public:
    // Runs `command` (the program first) in `folder` with only `env` as its
    // environment, its standard error into the file `errPath` (thrown away
    // when empty); pid() is -1 when it could not start.
    Machine(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
            const std::vector<std::string>& env, bool moreInput = false, const std::string& errPath = "");
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    pid_t pid() const { return pid_; }
    bool type(const std::string& input);
    void endInput();
    std::string screen();
    // Waits until the screen shows `text`; false after `seconds`.
    bool shows(const std::string& text, int seconds);
    bool running();
    // Waits for the end (killing the machine at `until`); its status.
    int finish(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now());

private:
    pid_t pid_ = -1;
    int in_ = -1;
    bool waited_ = false;
    int exit_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string screen_;
};
