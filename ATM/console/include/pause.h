// The printer's pause after a result message.
#pragma once

// Blocks the program for `milliseconds`.
void consolePause(int milliseconds);
