// The one descriptor of the bank's lock file (".atm-bank.lock") on which this
// process holds every lock it takes (bankLock.h): fcntl locks belong to the
// process, and closing any descriptor of the file drops them all.
#pragma once

#include "platform.h"

namespace bank::folder {

// The descriptor, open while the process holds anything and kept open
// between holds while it is the folder's lock file (bankLock.cpp opens and
// closes it).
platform::FileLock& lockFile();

// Whether the lock file this process holds its locks on is still the
// folder's: false once it was removed or replaced, when another machine may
// hold "the" lock on a new file. A posting asks right before it writes (its
// new file prepared, only the rename left) and, when false, writes nothing
// and is made again from its read under its lock taken afresh. A file that
// cannot be looked up reads as lost too; when it is lost kMostLostInARow
// times in a row (a look-up that keeps failing, never a machine replacing
// it), the machine stops there through the fatal path naming it instead of
// making its posting again for ever.
bool lockStillHeld();
constexpr int kMostLostInARow = 100;

}  // namespace bank::folder
