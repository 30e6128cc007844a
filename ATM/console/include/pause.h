// The printer's pause after a result message.
#pragma once

// How long a result stays on the screen, fixed by each program's entry:
// 3000 ms in the delivered programs, shorter in test builds.
extern const int g_pauseMs;

// Blocks the program for `milliseconds`.
void consolePause(int milliseconds);
