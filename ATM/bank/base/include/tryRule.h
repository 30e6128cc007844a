// One password try on a card, as every engine decides it: the rule is here,
// once; where the count, the kept mark and the slots live, and what "under
// the card's lock" means, is the engine's (a TryStore). A try waits for a
// slot while the wrong tries recorded and the checks in flight reach
// kTriesAllowed, is checked outside the lock, and gets its verdict under the
// lock against the card as it stands then.
#pragma once

#include <functional>
#include <string>

#include "accountFile.h"
#include "bankEngine.h"

namespace bank {

// A card as its store holds it, read under the card's lock.
struct CardTries {
    bool present = false;          // the account is there
    accountFile::Record account;   // its number, stored password and balance
    bool kept = false;             // the card is kept
    int wrong = 0;                 // wrong tries in a row recorded
};

// Where one try on one card keeps its state. Each call but underLock, holdStops,
// letStops and pause is made inside a section run by underLock, and answers
// false when the store failed (a lost connection): the section then ends at
// once, and the store runs it again from its start or ends the process.
// Storage that cannot be read or written takes the fatal path (fatal.h).
class TryStore {
public:
    // The two sections of a try: before its check (a slot taken), and at its
    // verdict.
    enum class Stage { opening, verdict };

    virtual ~TryStore() = default;

    // Runs `section` under the card's lock until it is through: again from
    // its start after a failure it returned false for. What it wrote lasts
    // once it returns true.
    virtual void underLock(Stage stage, const std::function<bool()>& section) = 0;

    // The card: the account, whether it is kept, its count.
    virtual bool read(CardTries& card) = 0;
    // Takes a free one of the card's kTriesAllowed slots for this try (or
    // finds the one it holds): `taken`, and the checks in flight of other
    // tries (the slots they hold) in `inFlight`.
    virtual bool takeSlot(bool& taken, int& inFlight) = 0;
    // Gives a slot taken back, with no verdict (the try waits).
    virtual bool freeSlot() = 0;
    // The try's verdict is reached: its slot is freed, and the verdict kept
    // as the store keeps verdicts.
    virtual bool settle(Try verdict) = 0;
    // The verdict of this very try, when it was settled before and its
    // answer lost (`found`); a right one fills `into` from the account.
    virtual bool settledBefore(bool& found, Try& verdict, accountFile::Record& into) = 0;
    // A count of `count` wrong tries in a row.
    virtual bool recordWrong(int count) = 0;
    // The card is kept, and its count goes.
    virtual bool keep() = 0;
    // The count goes (a right try).
    virtual bool clearCount() = 0;
    // The account's password line becomes `account.password` (a bare
    // password's stored form).
    virtual bool storePassword(const accountFile::Record& account) = 0;

    // Job-control stops (Ctrl-Z) are held back from holdStops to letStops:
    // a machine stopped while it holds a slot would keep other tries waiting.
    virtual void holdStops() = 0;
    virtual void letStops() = 0;
    // A pause before a try that waits for a slot looks again.
    virtual void pause() = 0;
};

namespace tryRule {

// One try of `typed` on the store's card, `wrongBefore` the wrong tries this
// visit has just had on it in a row, as bankEngine.h's Engine::tryPassword
// promises it.
Try tryPassword(TryStore& store, const std::string& typed, int wrongBefore, accountFile::Record& into);

}  // namespace tryRule
}  // namespace bank
