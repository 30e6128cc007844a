// The account's row locked with the folder of a retired bank, as the password
// try and the password change take it (and Ctrl-Z held back, noStops.h).
#pragma once

#include "noStops.h"
#include "schema.h"

namespace bank {

// The account's row, locked: every verdict on its card is decided under it.
inline constexpr const char* kLockAccount =
    "SELECT password, balance::text, " ATM_RETIRED_TO " FROM atm_accounts WHERE number = $1 FOR UPDATE";

}  // namespace bank
