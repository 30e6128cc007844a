// Cards at the machine: whether a number may log in, password tries counted
// across machines and visits, and kept (confiscated) cards. The count and the
// kept mark live beside the account file (".<number>.tries", ".<number>.kept")
// and are changed only under the lock of that account (bankLock.h).
#pragma once

#include <memory>
#include <string>

#include "accountFile.h"
#include "bankEngine.h"
#include "cardRules.h"
#include "tryRule.h"

namespace bank::folder {

// Whether a typed number may log in.
CardState openCard(const std::string& cardNum);

// The store of the card `cardNum`'s tries (tryRule.h) in the folder: the
// count and the kept mark beside the account file, under the account's lock;
// the checks in flight hold slots of the card's slot file (".<number>.trying"),
// which a machine that dies drops.
std::unique_ptr<TryStore> tryStore(const std::string& cardNum);
// One password try on the card `cardNum`, by the rule of tryRule.h on that
// store.
Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into);

// The following are for callers already holding the Lock.

// The most bytes a count of tries holds.
constexpr std::size_t kMaxTriesBytes = 16;

// Wrong tries in a row recorded for the card of `cardNum` into `count` (0
// when there is no count); false when the count cannot be read or is not
// one the bank writes (a folder, a file it may not read, bytes past its
// length): such a count is never taken as none.
bool readTries(const std::string& cardNum, int& count);
// What a kept mark holds (the card is kept while a mark is there, whatever it
// holds: isKeptLocked asks only that).
std::string keptMarkContent();
// What a count of `count` wrong tries holds: the digits, then CR LF.
std::string triesContent(int count);
// Reads `text` as a count of tries (digits, then CR LF, LF by hand, or
// nothing); false for anything else.
bool parseTries(const std::string& text, int& count);
// The same; a count that cannot be read takes the fatal path naming it.
int triesOf(const std::string& cardNum);
// Whether the card of `cardNum` is kept.
bool isKeptLocked(const std::string& cardNum);
// Removes a kept mark and the count; false when there was no mark or it stays.
bool releaseLocked(const std::string& cardNum);
// Removes the count of wrong tries (a new password was set); false when it
// stays.
bool clearTriesLocked(const std::string& cardNum);

}  // namespace bank::folder
