// What the database engine's transactions share about holding things: Ctrl-Z
// held back while one runs, and the account's row locked with the folder of a
// retired bank.
#pragma once

#include "platform.h"

namespace bank {

// Holds back Ctrl-Z while it lives: a machine stopped inside a transaction
// would keep its accounts locked and every other machine waiting. Guards
// nest: stops come back only when the outermost one ends, so that a
// transaction inside a password check does not let them in early.
class NoStops {
public:
    NoStops() {
        if (depth()++ == 0) platform::deferStops();
    }
    ~NoStops() {
        if (--depth() == 0) platform::allowStops();
    }
    NoStops(const NoStops&) = delete;
    NoStops& operator=(const NoStops&) = delete;

private:
    static int& depth() {
        static int guards = 0;
        return guards;
    }
};

// The folder a retired bank went to, as a column of a statement that locks
// accounts: its snapshot is taken once the table's lock is ours, which
// retiring the bank takes exclusively.
#define ATM_RETIRED_TO "(SELECT folder FROM atm_retired LIMIT 1)"

// The account's row, locked: every verdict on its card is decided under it.
inline constexpr const char* kLockAccount =
    "SELECT password, balance::text, " ATM_RETIRED_TO " FROM atm_accounts WHERE number = $1 FOR UPDATE";

}  // namespace bank
