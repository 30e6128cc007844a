// The bank lock: one advisory lock on ".atm-bank.lock" that every posting,
// every login look-up and every change of the operator's tool holds for the
// milliseconds it works, never across a prompt. The system drops it when its
// process dies. Its file is never deleted: a machine waiting on the deleted
// file and one that makes a new file would each hold "the" lock at once.
#pragma once

namespace bank {

// How long a wait for the lock is taken as normal; a machine that waits
// longer says so on its screen, and `atm_admin check` names a holder that
// keeps it longer.
constexpr int kLongWaitMs = 3000;

// What a process shows when its wait for the lock has lasted kLongWaitMs
// (then it goes on waiting); nothing is shown until one is set.
void setLongWaitNotice(void (*notice)());

// Holds the bank lock for its lifetime. Taking it first completes or sets
// aside a transfer record a dead machine left and removes the bank's stale
// temporary files (bankFiles::recover). A lock file that cannot be used
// takes the fatal path naming it. Nested Locks in one process share the
// first.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

}  // namespace bank
