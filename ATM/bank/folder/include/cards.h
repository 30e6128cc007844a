// Cards at the machine: whether a number may log in, password tries counted
// across machines and visits, and kept (confiscated) cards. The count and the
// kept mark live beside the account file (".<number>.tries", ".<number>.kept")
// and are changed only under the lock of that account (bankLock.h).
#pragma once

#include <string>

#include "accountFile.h"
#include "bankEngine.h"
#include "cardRules.h"

namespace bank::folder {

// Whether a typed number may log in.
CardState openCard(const std::string& cardNum);

// One password try on the card `cardNum`, as bankEngine.h's Engine promises
// it. The password is checked outside the lock against the file as it
// stands, and the verdict is settled under the lock against the file as it
// stands then; the checks in flight hold slots of the card's slot file
// (".<number>.trying"), which a machine that dies drops.
Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into);

}  // namespace bank::folder
