// The program switches of the fuzz targets: debug hints on, no pauses.
#include "function.h"
#include "pause.h"

const int g_debug = 1;
const int g_pauseMs = 0;
