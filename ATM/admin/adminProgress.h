// The progress line of a command that walks the whole bank, on standard
// error when it is a terminal: the command, the count done of the total and
// the rate ("export 12000/50000 (24%) 3050/s"), one line drawn again in
// place at most ten times a second, and ended once the work is done. Nothing
// at all when standard error is not a terminal, so that scripts and logs get
// only what they asked for.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace adminProgress {

class Progress {
public:
    // `command` names the work (a command name, the same in both languages).
    Progress(std::string command, std::size_t total);
    // Draws the final count and ends the line, when a line was drawn.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more item done.
    void step();
    // `done` items done in all.
    void reach(std::size_t done);
    // The line as drawn after `done` of `total` in `seconds` (no escape codes).
    static std::string line(const std::string& command, std::size_t done, std::size_t total, double seconds);

private:
    void draw();

    std::string command_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace adminProgress
