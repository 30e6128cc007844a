// A card's password tries in the folder, as the bank's try rule (tryRule.h)
// asks for them. The count and the kept mark live beside the account file
// (".<number>.tries", ".<number>.kept", cardFiles.h) and are changed only
// under the lock of that account (bankLock.h).
#pragma once

#include <memory>
#include <string>

#include "accountFile.h"
#include "bankEngine.h"
#include "cardRules.h"
#include "tryRule.h"

namespace bank::folder {

// The store of the card `cardNum`'s tries (tryRule.h) in the folder: the
// count and the kept mark beside the account file, under the account's lock;
// the checks in flight hold slots of the card's slot file (".<number>.trying"),
// which a machine that dies drops.
std::unique_ptr<TryStore> tryStore(const std::string& cardNum);

}  // namespace bank::folder
