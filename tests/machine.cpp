/*
 * Runs a child program with its standard input and output on pipes and gathers what it prints
 * while the test goes on. The constructor forks, writes the first input and starts a thread that
 * appends output to screen_ under mutex_, where screen() and shows() look for it. Once running()
 * or finish() has reaped the child, waited_ keeps it from being waited for or signalled again.
 */
#include "machine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

Machine::Machine(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                 const std::vector<std::string>& env, bool moreInput, const std::string& errPath) {
    int in[2], out[2];
    // None of these ends is left open in another child (a later machine,
    // a psql started by another thread meanwhile), which would keep this
    // machine's input from ending.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    // Made before the fork: the child of a process with threads calls
    // nothing that allocates.
    std::vector<char*> envp, argv;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 do not carry O_CLOEXEC, so they outlive execve while the pipe's
        // own descriptors close.
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int err = errPath.empty() ? open("/dev/null", O_WRONLY)
                                        : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held out[1], the reader would see no end of output and finish() would hang
    // in its join.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    if (!type(input)) pid_ = -1;
    if (!moreInput) endInput();
    reader_ = std::thread([this, fd = out[0]] {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            std::lock_guard<std::mutex> hold(mutex_);
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
        close(fd);
    });
}

Machine::~Machine() {
    endInput();
    if (pid_ > 0 && !waited_) ::kill(pid_, SIGKILL);
    finish();
}

bool Machine::type(const std::string& input) {
    return in_ >= 0 && write(in_, input.data(), input.size()) == static_cast<ssize_t>(input.size());
}

void Machine::endInput() {
    if (in_ >= 0) close(in_);
    // Makes a second call harmless: the destructor calls this again after a test has.
    in_ = -1;
}

std::string Machine::screen() {
    std::lock_guard<std::mutex> hold(mutex_);
    return screen_;
}

bool Machine::shows(const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool Machine::running() {
    if (waited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    waited_ = true;
    // An exit with 3 gives 3; death by a signal gives -1.
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int Machine::finish(std::chrono::steady_clock::time_point until) {
    // With the default `until`, a program still running is killed almost at once.
    while (running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
    }
    // The reader ends at the pipe's end, so screen() is complete afterwards.
    if (reader_.joinable()) reader_.join();
    return exit_;
}
