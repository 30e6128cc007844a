// A guard that holds back Ctrl-Z while the engine holds locks on the server.
#pragma once

#include "platform.h"

namespace bank {

// Holds back Ctrl-Z while it lives: a machine stopped inside a transaction
// would keep its accounts locked and every other machine waiting. Guards
// nest as the platform's holds do: stops come back only when the outermost
// one ends, so that a transaction inside a password check does not let them
// in early.
class NoStops {
public:
    NoStops() { platform::deferStops(); }
    ~NoStops() { platform::allowStops(); }
    NoStops(const NoStops&) = delete;
    NoStops& operator=(const NoStops&) = delete;
};

}  // namespace bank
