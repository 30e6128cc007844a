/*
 * Redraws a counter in place on standard error: reach() and say() store their news and call
 * draw(), and the destructor draws once more to finish. g_live points to the innermost live
 * object, which lets makeRoom() clear the line without being handed it. Nested objects must end in
 * reverse order of construction, since each puts its predecessor back.
 */
#include "adminProgress.h"

#include <iostream>
#include <utility>

#include "platform.h"

namespace adminProgress {
namespace {

// The line being drawn, if any.
Progress* g_live = nullptr;

}  // namespace

// start_ is declared before lastDrawn_ and lastStep_, which copy it, and outer_ saves g_live
// before the body replaces it.
Progress::Progress(std::string command, std::size_t total)
    : command_(std::move(command)),
      total_(total),
      shown_(platform::stderrIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_),
      lastStep_(start_),
      outer_(g_live) {
    g_live = this;
}

Progress::~Progress() {
    g_live = outer_;
    if (!shown_ || !drawn_) return;
    saying_.clear();
    draw();
    std::cerr << std::endl;
}

std::string Progress::line(const std::string& command, std::size_t done, std::size_t total, double seconds) {
    std::string text = command + " " + std::to_string(done) + "/" + std::to_string(total);
    // Skipping a zero total avoids dividing by it; the percentage is cut, not rounded: 2 of 3
    // gives 66%.
    if (total > 0) text += " (" + std::to_string(done * 100 / total) + "%)";
    if (seconds > 0) text += " " + std::to_string(static_cast<unsigned long long>(done / seconds)) + "/s";
    return text;
}

void Progress::step() { reach(done_ + 1); }

void Progress::reach(std::size_t done) {
    done_ = done;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    lastStep_ = now;
    // done_ and lastStep_ are already stored, so a skipped drawing loses nothing.
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    draw();
}

void Progress::say(const std::string& what) {
    if (!shown_) return;
    saying_ = what;
    draw();
}

void Progress::makeRoom() {
    if (g_live == nullptr || !g_live->onScreen_) return;
    std::cerr << "\r\x1b[K" << std::flush;
    g_live->onScreen_ = false;
}

void Progress::draw() {
    // The rate is of the counted work: it stops with the last step.
    const std::chrono::duration<double> seconds = lastStep_ - start_;
    // Carriage return, the line, and the rest of the old line erased.
    std::cout.flush();
    std::cerr << "\r" << line(command_, done_, total_, seconds.count());
    if (!saying_.empty()) std::cerr << " " << platform::shownText(saying_);
    std::cerr << "\x1b[K" << std::flush;
    drawn_ = true;
    onScreen_ = true;
}

}  // namespace adminProgress
