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
//   .<name>.<pid>-<8 hex>.tmp              the same, left beside the accounts
//                                          by older versions
//   .atm-export.unfinished                 an export into this folder has not
//                                          finished: no machine serves it
//
// The bank's temporary files live in a folder of its own beside the accounts
// (on the same file system, so that renaming one into place is atomic);
// whatever else a user keeps in the account folder is never removed.
#pragma once

#include <cstddef>
#include <string>

namespace fileNames {

extern const char* const kLock;
extern const char* const kMoved;
extern const char* const kIntent;
extern const char* const kTemporaryFolder;
extern const char* const kExportUnfinished;

// How many transfers may have a record at once (further ones wait).
constexpr int kIntentSlots = 16;

// Longest card number: every name made from one (its account file, its
// marks, their temporary files) stays within the 255 bytes of a file name.
constexpr std::size_t kMaxCardNumber = 200;

// A number names a file only when it is not empty, at most kMaxCardNumber
// bytes, holds no control byte (below 0x20, or 0x7f), no "/", "\" or ":", and
// does not start with ".".
bool isSafeCardNumber(const std::string& cardNum);

// The value of a number of digits only, as a number: its digits without
// leading zeros ("0042" and "42": "42"; "000": "0"); empty for a number with
// any other character. Numbers of one value are one number to the people
// who type them, so the bank opens no account beside another of its value.
std::string valueOf(const std::string& cardNum);

// The names made. Each reads back through parse as its kind.
// "<number>.txt".
std::string accountFile(const std::string& cardNum);
// ".<number>.kept".
std::string keptMark(const std::string& cardNum);
// ".<number>.tries".
std::string tries(const std::string& cardNum);
// ".<number>.trying".
std::string trying(const std::string& cardNum);
// ".atm-transfer.<slot>.intent", for 0 <= slot < kIntentSlots.
std::string intent(int slot);
// A fresh name under which a transfer record is set aside.
std::string setAsideIntent();
// A fresh temporary name for `target` (a name in the bank folder), in the
// bank's temporary folder, unique to this process and call.
std::string temporaryFor(const std::string& target);

// What a name in the account folder is to the bank.
enum class Kind {
    other,             // none of the bank's: a user's file, left alone
    lock,              // kLock
    moved,             // kMoved
    exportUnfinished,  // kExportUnfinished
    temporaryFolder,   // kTemporaryFolder
    account,           // "<number>.txt": `number`
    unsafeAccount,     // "<text>.txt" whose text may not name an account
                       // (isSafeCardNumber): never read, named by `check`
    keptMark,          // `number`
    tries,             // `number`
    trying,            // `number`
    intent,            // a transfer record: `slot`, or -1 for kIntent
    setAsideIntent,    // a transfer record set aside
    temporary,         // "<kTemporaryFolder>/<target>.<pid>-<8 hex>.tmp"
                       // (an entry of the temporary folder, named with its
                       // folder as temporaryFor makes it): `target`
    olderTemporary,    // an older version's temporary beside the accounts
};

struct Parsed {
    Kind kind = Kind::other;
    std::string number;  // account, unsafeAccount, keptMark, tries, trying
    int slot = -1;       // intent
    std::string target;  // temporary
};

// What `name`, a name in the account folder (or an entry of the temporary
// folder behind its folder's name), is. The marks and counts of a number
// that may not name an account, and transfer slots beyond kIntentSlots or not
// written as intent writes them, are Kind::other.
Parsed parse(const std::string& name);

}  // namespace fileNames
