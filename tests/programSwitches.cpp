// The program switches of the unit tests: no debug hints, the real pause
// (which fakePause.cpp records instead of waiting).
#include "function.h"
#include "pause.h"

const int g_debug = 0;
const int g_pauseMs = 3000;
