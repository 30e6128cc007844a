// The bank lock: advisory locks on byte ranges of ".atm-bank.lock", held for
// the milliseconds a change takes, never across a prompt, and dropped by the
// system when their process dies. A posting holds the byte of its account
// (a transfer both accounts' bytes, taken in a fixed order), so postings on
// different accounts run side by side; what concerns the bank as a whole
// (recovery, the clean-up of the temporary folder, the operator's tool)
// holds the whole file, which excludes every posting. The file is never
// deleted: a machine waiting on the deleted file and one that makes a new
// file would each hold "the" lock at once. Should an operator delete or
// replace it all the same, a machine notices before it writes: each change
// asks lockStillHeld right before it writes, and once every lock is let go
// the next is taken on the file the folder names then.
#pragma once

#include <cstdint>
#include <string>

#include "longWait.h"

namespace bank::folder {

// What the mark of a bank moved into the database `where` (fileNames::kMoved)
// holds: its server, then CR LF. Every Lock and AccountLock taken in a folder
// with that mark refuses it, naming that server. An AccountLock taken in a
// folder an export never finished (fileNames::kExportUnfinished) refuses it
// as well, naming that mark.
std::string movedMarkContent(const std::string& where);
// Whether the folder has that mark; `where` then holds the database it
// names (as ATM_BANK takes it, also from an older version's mark), or the
// mark's own name when it cannot be read.
bool movedMark(std::string& where);
// The fatal path naming that database, when the folder has the mark: a
// machine refuses such a folder at its start, before its first prompt.
void refuseMovedBank();

// A folder still marked as an unfinished export (fileNames::kExportUnfinished)
// takes the fatal path naming the mark.
void refuseUnfinishedExport();

// Holds the whole bank for its lifetime: no posting runs meanwhile. Taking
// it first completes or sets aside every transfer record a dead machine left
// and removes the bank's stale temporary files (bankFiles::recover). A lock
// file that cannot be used takes the fatal path naming it. Nested Locks in
// one process share the first; a Lock is never taken inside an AccountLock.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Holds the account of `cardNum` (or the two accounts of a transfer) for its
// lifetime: its file, its kept mark, its count of tries. Before it returns,
// a transfer record left by a dead machine is completed under the whole
// bank's lock (so that no posting ever builds on a half-made transfer), and
// the temporary files of dead writers (whose accounts or record slots
// nobody holds) are removed; the account folder is never listed. It refuses
// a bank moved into a database or an export left unfinished (the marks
// above) once its accounts are held, before anything is read under it.
// Inside a Lock it holds nothing more; inside another AccountLock it may
// only name accounts already held.
class AccountLock {
public:
    explicit AccountLock(const std::string& cardNum);
    AccountLock(const std::string& first, const std::string& second);
    ~AccountLock();
    AccountLock(const AccountLock&) = delete;
    AccountLock& operator=(const AccountLock&) = delete;

private:
    void take();
    std::uint64_t bytes_[2] = {0, 0};
    int count_ = 0;
};

// Under an AccountLock: one of the fileNames::kIntentSlots places for a
// transfer's record, held for its lifetime, whose record file does not
// exist; waits while all are in use.
class RecordSlot {
public:
    RecordSlot();
    ~RecordSlot();
    RecordSlot(const RecordSlot&) = delete;
    RecordSlot& operator=(const RecordSlot&) = delete;
    // The slot's number, for fileNames::intent.
    int number() const { return slot_; }

private:
    int slot_ = -1;
    bool locked_ = false;
};

}  // namespace bank::folder
