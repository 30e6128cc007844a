// The progress line of a command that walks the whole bank, on standard
// error when it is a terminal: the command, the count done of the total and
// the rate ("export 12000/50000 (24%) 3050/s"), one line drawn again in
// place at most ten times a second, and ended once the work is done. A step
// the count does not measure (a commit, a flush) is said after the count
// while it lasts. Nothing at all when standard error is not a terminal, so
// that scripts and logs get only what they asked for.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "bankBooks.h"

namespace adminProgress {

class Progress {
public:
    // `command` names the work (a command name, the same in both languages).
    Progress(std::string command, std::size_t total);
    // Draws the final count (without the step said) and ends the line, when
    // a line was drawn.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more item done.
    void step();
    // `done` items done in all.
    void reach(std::size_t done);
    // From now on the line says `what` (UTF-8) after the count, drawn at
    // once: the step that follows the counted work.
    void say(const std::string& what);
    // The line as drawn after `done` of `total` in `seconds` (no escape codes).
    static std::string line(const std::string& command, std::size_t done, std::size_t total, double seconds);

    // Erases the line being drawn, if any, so that a line written now starts
    // at the left margin; the next step draws it again below.
    static void makeRoom();

private:
    void draw();

    std::string command_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::string saying_;
    bool shown_;
    bool drawn_ = false;    // a line was drawn: the end draws its final count
    bool onScreen_ = false; // it stands on the screen now
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::chrono::steady_clock::time_point lastStep_;
    Progress* outer_;  // the line that was live before this one
};

// The progress line of a walk over the whole bank, drawn from its start.
class ProgressWalk : public bank::Walk {
public:
    explicit ProgressWalk(const char* command) : command_(command) {}
    void start(std::size_t total) override { progress_.emplace(command_, total); }
    void step() override {
        if (progress_) progress_->step();
    }
    // The step that follows the walk (Progress::say).
    void say(const std::string& what) {
        if (progress_) progress_->say(what);
    }
    // Ends the line now, before what the command came to is said.
    void end() { progress_.reset(); }

private:
    const char* command_;
    std::optional<Progress> progress_;
};

}  // namespace adminProgress
