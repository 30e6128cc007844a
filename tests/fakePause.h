// The unit tests' stand-in for the printer's pause: it records each pause
// and what had been written by then, instead of sleeping.
#pragma once

#include <sstream>
#include <string>
#include <vector>

struct PauseRecord {
    int milliseconds;
    std::string writtenBefore;
};

extern std::vector<PauseRecord> g_pauses;
// The stream whose content each pause records (the captured standard output).
extern const std::ostringstream* g_pauseWatch;
