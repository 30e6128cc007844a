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

}  // namespace bank::folder
