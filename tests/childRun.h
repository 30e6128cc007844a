// Runs a piece of code in a child process, as a program would run it, with
// standard input from /dev/null: its exit status and what it wrote.
#pragma once

#include <sys/types.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// `setup` runs in the child before `body` (for example to set a limit).
ChildResult runInChild(const std::function<void()>& body, const std::function<void()>& setup = [] {});

// Runs `program` in `folder` with `input` as its standard input (a pipe that
// ends after it) and only `env` as its environment.
ChildResult runProgram(const std::string& program, const std::string& folder, const std::string& input,
                       const std::vector<std::string>& env);
// The same with arguments: `command[0]` is the program.
ChildResult runCommand(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                       const std::vector<std::string>& env);
// The same, with `input` written only once `gate` is ready: until then the
// program finds its standard input open and empty, and waits at its first
// prompt (a crowd's machines all started before anything happens to them).
ChildResult runCommandGated(const std::vector<std::string>& command, const std::string& folder,
                            const std::string& input, const std::vector<std::string>& env,
                            std::shared_future<void> gate);

// Starts `program` in `folder` with its output thrown away and no
// environment, reading `input` (written up front, then the end of input), or
// the file `inputPath` when `input` is empty. Answers its process id (-1 on
// failure); the caller waits for it or kills it.
pid_t startInBackground(const std::string& program, const std::string& folder, const std::string& input,
                        const std::string& inputPath = "");

// A command that runs `program` unable to write a file of more than 40 bytes
// (an account file is longer; the empty bank lock file is not), so that
// every account write fails after its open, even for root.
std::vector<std::string> writeLimited(const std::string& program);
