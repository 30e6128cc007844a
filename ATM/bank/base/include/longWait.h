// A wait on the bank that lasts: every engine waits for something (the folder
// for its lock or a slot of a card's tries, the database for its server), and
// a wait longer than kLongWaitMs is said on the screen once, then goes on.
#pragma once

namespace bank {

// How long a wait is taken as normal; a machine that waits longer says so on
// its screen, and `atm_admin check` names a holder of the folder's lock that
// keeps it longer.
constexpr int kLongWaitMs = 3000;

// What a process shows when a wait has lasted kLongWaitMs (then it goes on
// waiting); nothing is shown until one is set.
using Notice = void (*)();
void setLongWaitNotice(Notice notice);
// The notice set, or null.
Notice longWaitNotice();
// Shows that notice, when one is set.
void showLongWaitNotice();

}  // namespace bank
