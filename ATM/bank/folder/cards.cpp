// Password tries and kept cards, under the lock of the card's account.
#include "cards.h"

#include <chrono>
#include <thread>

#include "bankFiles.h"
#include "bankLock.h"
#include "cardFiles.h"
#include "fatal.h"
#include "fileNames.h"
#include "platform.h"
#include "storedPassword.h"

namespace bank::folder {
namespace {

// Under the lock: the card is kept, then its count cleared (a machine dying
// in between leaves a kept card, never a count without its mark).
void keepLocked(const std::string& cardNum) {
    if (!replaceLocked(fileNames::keptMark(cardNum), keptMarkContent())) fatalOutput();
    if (!platform::removeFile(fileNames::tries(cardNum))) fatalBankFile(fileNames::tries(cardNum));
}

// The state of the card before a try is checked; Try::right means the try
// may go on, with the account in `record` and a slot of the card's slot file
// in `slot`. A try is checked only while the wrong tries recorded and the
// checks in flight (the slots held) stay within the tries allowed, so that
// machines at once never check more guesses than one machine could; a try
// beyond them waits for their verdicts. A machine that dies drops its slot.
Try openTry(const std::string& cardNum, accountFile::Record& record, platform::SlotHold& slot) {
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    for (;;) {
        {
            AccountLock lock(cardNum);
            if (accountFile::read(cardNum, record) != accountFile::Problem::none) return Try::missing;
            if (isKeptLocked(cardNum)) return Try::kept;
            const int wrong = triesOf(cardNum);
            if (wrong >= kTriesAllowed) {
                // A count that reached the limit without its mark (a hand-made
                // file, or a machine that died between the two): the card is kept.
                keepLocked(cardNum);
                return Try::kept;
            }
            int inFlight = 0;
            if (!platform::takeSlot(fileNames::trying(cardNum), kTriesAllowed, slot, inFlight)) {
                fatalBankFile(fileNames::trying(cardNum));
            }
            if (slot.slot >= 0 && wrong + inFlight < kTriesAllowed) return Try::right;
            platform::releaseSlot(slot);
        }
        // A wait as long as one for the lock (a machine stopped while it
        // checks a try holds its slot) is said, as that one is.
        if (!noticed && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLongWaitMs)) {
            noticed = true;
            showLongWaitNotice();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Under the lock, once a try has its verdict: its slot is released, and the
// slot file removed when no other check holds one.
void closeSlot(const std::string& cardNum, platform::SlotHold& slot) {
    platform::releaseSlot(slot);
    platform::SlotHold probe;
    int inFlight = 0;
    const bool probed = platform::takeSlot(fileNames::trying(cardNum), kTriesAllowed, probe, inFlight);
    platform::releaseSlot(probe);
    if (probed && inFlight == 0) platform::removeFile(fileNames::trying(cardNum));
}

// Under the lock: records a wrong try; the verdict to show.
Try recordWrong(const std::string& cardNum, int wrongBefore) {
    int count = triesOf(cardNum) + 1;
    if (count < wrongBefore + 1) count = wrongBefore + 1;
    if (count >= kTriesAllowed) {
        keepLocked(cardNum);
        return Try::confiscated;
    }
    if (!replaceLocked(fileNames::tries(cardNum), triesContent(count))) fatalBankFile(fileNames::tries(cardNum));
    return Try::wrong;
}

// Under the lock: a right try clears the count and takes the account; a bare
// password is replaced by `storedForm`, made outside the lock.
Try recordRight(accountFile::Record now, const std::string& storedForm, accountFile::Record& into) {
    if (!platform::removeFile(fileNames::tries(now.cardNum))) fatalBankFile(fileNames::tries(now.cardNum));
    if (!storedPassword::isStoredForm(now.password)) {
        now.password = storedForm;
        if (!replaceLocked(fileNames::accountFile(now.cardNum), accountFile::content(now))) fatalOutput();
    }
    into = now;
    return Try::right;
}

}  // namespace

CardState openCard(const std::string& cardNum) {
    AccountLock lock(cardNum);
    accountFile::Record record;
    if (accountFile::read(cardNum, record) != accountFile::Problem::none) return CardState::missing;
    return isKeptLocked(cardNum) ? CardState::kept : CardState::ok;
}

Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into) {
    accountFile::Record record;
    platform::SlotHold slot;
    const Try state = openTry(cardNum, record, slot);
    if (state != Try::right) return state;
    for (;;) {
        // A machine stopped (Ctrl-Z) while it checks would hold its slot:
        // the stop waits for the verdict, as it does for the lock.
        platform::deferStops();
        // The digest takes a while: not under the lock.
        const bool right = passwordMatches(record.password, typed);
        const bool bare = !storedPassword::isStoredForm(record.password);
        const std::string storedForm = right && bare ? storedPassword::make(record.password) : std::string();
        AccountLock lock(cardNum);
        accountFile::Record now;
        Try verdict = Try::missing;
        if (accountFile::read(cardNum, now) == accountFile::Problem::none) {
            if (isKeptLocked(cardNum)) {
                verdict = Try::kept;
            } else if (now.password == record.password) {
                verdict = right ? recordRight(now, storedForm, into) : recordWrong(cardNum, wrongBefore);
            } else {
                // The password changed while this try was checked: it is
                // checked again, against the new one.
                record = now;
                continue;
            }
        }
        closeSlot(cardNum, slot);
        return verdict;
    }
}

}  // namespace bank::folder
