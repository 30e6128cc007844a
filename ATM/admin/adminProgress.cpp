#include "adminProgress.h"

#include <iostream>
#include <utility>

#include "platform.h"

namespace adminProgress {

Progress::Progress(std::string command, std::size_t total)
    : command_(std::move(command)),
      total_(total),
      shown_(platform::stderrIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {}

Progress::~Progress() {
    if (!shown_ || !drawn_) return;
    draw();
    std::cerr << std::endl;
}

std::string Progress::line(const std::string& command, std::size_t done, std::size_t total, double seconds) {
    std::string text = command + " " + std::to_string(done) + "/" + std::to_string(total);
    if (total > 0) text += " (" + std::to_string(done * 100 / total) + "%)";
    if (seconds > 0) text += " " + std::to_string(static_cast<unsigned long long>(done / seconds)) + "/s";
    return text;
}

void Progress::step() { reach(done_ + 1); }

void Progress::reach(std::size_t done) {
    done_ = done;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    draw();
}

void Progress::draw() {
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
    // Carriage return, the line, and the rest of the old line erased.
    std::cout.flush();
    std::cerr << "\r" << line(command_, done_, total_, seconds.count()) << "\x1b[K" << std::flush;
    drawn_ = true;
}

}  // namespace adminProgress
