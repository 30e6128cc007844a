/*
 * Sleeps the calling thread; zero or a negative count does not wait.
 */
#include "pause.h"

#include <chrono>
#include <thread>

void consolePause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
