/*
 * Collects pauses in a global list that tests share, without ever sleeping.
 */
#include "fakePause.h"

#include "pause.h"

std::vector<PauseRecord> g_pauses;
const std::ostringstream* g_pauseWatch = nullptr;

void consolePause(int milliseconds) {
    // With no watched stream, the text is empty.
    g_pauses.push_back({milliseconds, g_pauseWatch ? g_pauseWatch->str() : std::string()});
}
