// Every name the bank gives a file in its folder, made and read here and
// nowhere else:
//
//   <number>.txt                           an account file
//   .<number>.kept                         the card of that account is kept
//   .<number>.tries                        wrong password tries in a row
//   .<number>.trying                       slots of the tries being checked
//   .atm-bank.lock                         the bank lock (never deleted)
//   .atm-bank.moved                        the bank has moved into a database
//                                          (it names the server): no machine
//                                          serves this folder any more
//   .atm-transfer.<slot>.intent            a transfer being written (slot 0
//                                          to kIntentSlots - 1: one for each
//                                          transfer in flight at once)
//   .atm-transfer.intent                   the same, written by older machines
//   .atm-transfer.intent.<8 hex>.stale     a transfer record set aside, not
//                                          replayed (the operator looks at it)
//   .atm-temp/<name>.<pid>-<8 hex>.tmp     a writer's temporary file for <name>
//   .atm-export.unfinished                 an export into this folder has not
//                                          finished: no machine serves it
//
// The bank's temporary files live in a folder of its own beside the accounts
// (on the same file system, so that renaming one into place is atomic);
// whatever else a user keeps in the account folder is never removed.
#pragma once

#include <string>

namespace fileNames {

extern const char* const kLock;
extern const char* const kMoved;
extern const char* const kIntent;
extern const char* const kTemporaryFolder;
extern const char* const kExportUnfinished;

// How many transfers may have a record at once (further ones wait).
constexpr int kIntentSlots = 16;

// ".atm-transfer.<slot>.intent", for 0 <= slot < kIntentSlots.
std::string intent(int slot);
// Whether `name` is a transfer record, of this version or an older one.
bool isIntent(const std::string& name);
// Whether `name` is ".atm-transfer.<slot>.intent" (its slot to `slot`).
bool isSlotIntent(const std::string& name, int& slot);

// "<number>.txt".
std::string accountFile(const std::string& cardNum);
// Whether `name` is "<number>.txt" (any non-empty number: whether it may
// name a file is accountFile::isSafeCardNumber's to say); the number goes to
// `cardNum`.
bool isAccountFile(const std::string& name, std::string& cardNum);

// ".<number>.kept", and whether `name` is one (its number to `cardNum`).
std::string keptMark(const std::string& cardNum);
bool isKeptMark(const std::string& name, std::string& cardNum);

// ".<number>.tries", and whether `name` is one (its number to `cardNum`).
std::string tries(const std::string& cardNum);
bool isTries(const std::string& name, std::string& cardNum);

// ".<number>.trying", and whether `name` is one (its number to `cardNum`).
std::string trying(const std::string& cardNum);
bool isTrying(const std::string& name, std::string& cardNum);

// A fresh temporary name for `target` (a name in the bank folder), in the
// bank's temporary folder, unique to this process and call.
std::string temporaryFor(const std::string& target);
// Whether `name`, an entry of the temporary folder, has the form the bank
// gives its temporary files.
bool isTemporary(const std::string& name);
// The name in the bank folder that the temporary `name` was made for; false
// when `name` is not a temporary.
bool temporaryTarget(const std::string& name, std::string& target);
// Whether `name` is a file of one card: its account file, kept mark or count
// of tries (its number to `cardNum`).
bool isCardFile(const std::string& name, std::string& cardNum);
// Whether `name`, an entry of the account folder, has the form older versions
// gave their temporary files beside the accounts
// (".<name>.<pid>-<8 hex>.tmp").
bool isOlderTemporary(const std::string& name);

// A fresh name under which a transfer record is set aside.
std::string setAsideIntent();
// Whether `name` is a transfer record set aside.
bool isSetAsideIntent(const std::string& name);

}  // namespace fileNames
