// Durable writes in the bank folder, and the recovery of what a dead writer
// left: every write goes through a temporary file in the bank's own
// temporary folder and is renamed into place; a transfer is made durable by
// its intent record (intentRecord.h) before either file is replaced.
#pragma once

#include <functional>
#include <string>

#include "accountFile.h"
#include "platform.h"

namespace bank::folder {

// Writes `content` to a fresh temporary file for `name` and flushes it;
// false on failure, leaving nothing behind (see platform::prepareFile). A
// `name` that is a symbolic link is never replaced by a copy: the fatal
// path naming it.
bool prepareFile(const std::string& name, const std::string& content, platform::PreparedFile& prepared);

// The identity (platform::fileIdentity) the prepared file will have once it
// is renamed into place; empty when it cannot be asked.
std::string identityOf(const platform::PreparedFile& prepared);

// Replaces `name` with `content` durably; false leaves it as it was.
bool replaceFile(const std::string& name, const std::string& content);

// The following two are for callers already holding the bank lock
// (bankLock.h), who read accounts with accountFile::read.
// Replaces an account file (a bare password first in stored form); false on
// failure, leaving the file as it was.
bool writeLocked(accountFile::Record record);
// Replaces the file `name` with `content` durably; false leaves it as it was,
// also when the bank lock was lost meanwhile (lockStillHeld).
bool replaceLocked(const std::string& name, const std::string& content);

// Under the whole bank's lock, when it is taken: each transfer record a dead
// machine left (every slot's, and an older machine's) is completed while
// each of its files is the file the transfer read or the one it wrote (by
// identity, and for an older machine's record by content); otherwise it is
// set aside under a telling name (fileNames::setAsideIntent) and both files
// are left alone. A torn record is dropped only while both files are still
// the ones it read; otherwise it is set aside too. A record that cannot be read, or
// a temporary folder that is not one, takes the fatal path naming it. Then
// the bank's temporary files are removed (every writer holds a lock while
// its own exist, so any found under the whole lock are stale); no other file
// is touched, and the account folder is never listed.
void recover();

// Removes the temporary files of the bank's temporary folder whose target (a
// name in the bank folder) `stale` answers true for: the caller holds what
// their writers held. Lists the temporary folder, which holds only the
// files being written and those of dead writers, never the account folder.
// A temporary folder that is not one takes the fatal path naming it.
void removeStaleTemporaries(const std::function<bool(const std::string& target)>& stale);

}  // namespace bank::folder
