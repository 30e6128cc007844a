#include "childRun.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body, const std::function<void()>& setup) {
    std::cout.flush();
    std::fflush(nullptr);
    int outPipe[2], errPipe[2];
    ChildResult result;
    // Close-on-exec: a program another thread starts meanwhile must not hold
    // these open, or this one's output would not end with it.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        setup();
        body();
        std::cout.flush();
        _exit(99);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    // Both pipes are small; read the error pipe after the output pipe closes.
    result.out = readAll(outPipe[0]);
    result.err = readAll(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

ChildResult runProgram(const std::string& program, const std::string& folder, const std::string& input,
                       const std::vector<std::string>& env) {
    return runCommand({program}, folder, input, env);
}

std::vector<std::string> writeLimited(const std::string& program) {
    return {"/usr/bin/prlimit", "--fsize=40", program};
}

namespace {

// Runs `command` reading its standard input from `inFd`, which it closes.
ChildResult runReading(const std::vector<std::string>& command, const std::string& folder, int inFd,
                       const std::vector<std::string>& env) {
    ChildResult result = runInChild(
        [&] {
            std::vector<char*> envp;
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            std::vector<char*> argv;
            for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execve(command[0].c_str(), argv.data(), envp.data());
        },
        [&] {
            dup2(inFd, 0);
            close(inFd);
            if (chdir(folder.c_str()) != 0) _exit(126);
        });
    close(inFd);
    return result;
}

}  // namespace

ChildResult runCommand(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                       const std::vector<std::string>& env) {
    int inPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0) return ChildResult{};
    // Small scripts fit the pipe, so all of the input is written up front.
    const bool written = write(inPipe[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(inPipe[1]);
    if (!written) {
        close(inPipe[0]);
        return ChildResult{};
    }
    return runReading(command, folder, inPipe[0], env);
}

ChildResult runCommandGated(const std::vector<std::string>& command, const std::string& folder,
                            const std::string& input, const std::vector<std::string>& env,
                            std::shared_future<void> gate) {
    // Close-on-exec, so that machines started meanwhile by other threads do
    // not hold this pipe open and keep its end of input from the program.
    int inPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0) return ChildResult{};
    std::thread writer([&input, gate, writeEnd = inPipe[1]] {
        // A program that stopped before the gate opened makes the write fail
        // (EPIPE) instead of ending the test with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        gate.wait();
        if (write(writeEnd, input.data(), input.size()) < 0) {
            // The program is gone; its result tells the test why.
        }
        close(writeEnd);
    });
    ChildResult result = runReading(command, folder, inPipe[0], env);
    writer.join();
    return result;
}

pid_t startInBackground(const std::string& program, const std::string& folder, const std::string& input,
                        const std::string& inputPath) {
    int in[2];
    if (pipe(in) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (inputPath.empty()) {
            dup2(in[0], 0);
        } else {
            int file = open(inputPath.c_str(), O_RDONLY);
            dup2(file, 0);
        }
        close(in[0]);
        close(in[1]);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (chdir(folder.c_str()) != 0) _exit(126);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        char* envp[] = {nullptr};
        execve(program.c_str(), argv, envp);
        _exit(127);
    }
    close(in[0]);
    // Small scripts fit the pipe, so all of the input is written up front.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        close(in[1]);
        return pid;
    }
    close(in[1]);
    return pid;
}
