// The rule of a password try, on a card's store.
#include "tryRule.h"

#include <algorithm>
#include <chrono>

#include "cardRules.h"
#include "longWait.h"
#include "storedPassword.h"

namespace bank::tryRule {
namespace {

// Stops held back while it lives.
class HeldStops {
public:
    explicit HeldStops(TryStore& store) : store_(store) { store_.holdStops(); }
    ~HeldStops() { store_.letStops(); }
    HeldStops(const HeldStops&) = delete;
    HeldStops& operator=(const HeldStops&) = delete;

private:
    TryStore& store_;
};

// Under the lock, before a check: Try::right once this try holds a slot, the
// account it is checked against in `seen`; `wait` when the wrong tries
// recorded and the checks in flight already reach the tries allowed (or every
// slot is held), so that machines at once never check more guesses than one
// machine could.
bool open(TryStore& store, Try& state, bool& wait, accountFile::Record& seen) {
    state = Try::right;
    wait = false;
    CardTries card;
    if (!store.read(card)) return false;
    if (!card.present) {
        state = Try::missing;
        return true;
    }
    if (card.kept) {
        state = Try::kept;
        return true;
    }
    if (card.wrong >= kTriesAllowed) {
        // A count at the limit without its mark (a machine that died between
        // the two writes, or a hand-made count): the card is kept.
        state = Try::kept;
        return store.keep();
    }
    bool taken = false;
    int inFlight = 0;
    if (!store.takeSlot(taken, inFlight)) return false;
    if (taken && card.wrong + inFlight < kTriesAllowed) {
        seen = card.account;
        return true;
    }
    wait = true;
    return !taken || store.freeSlot();
}

// Waits for a slot; Try::right once this try holds one.
Try openTry(TryStore& store, accountFile::Record& seen) {
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    for (;;) {
        Try state = Try::right;
        bool wait = false;
        store.underLock(TryStore::Stage::opening, [&] { return open(store, state, wait, seen); });
        if (!wait) return state;
        // A wait as long as one for the lock (a machine stopped while it
        // checks a try holds its slot) is said, as that one is.
        if (!noticed && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLongWaitMs)) {
            noticed = true;
            showLongWaitNotice();
        }
        store.pause();
    }
}

// The check of `typed` against a password line, made outside the lock (the
// digest takes a while).
struct Check {
    bool right = false;
    std::string storedForm;  // a right bare password's stored form
};

Check check(const std::string& line, const std::string& typed) {
    Check made;
    made.right = passwordMatches(line, typed);
    if (made.right && !storedPassword::isStoredForm(line)) made.storedForm = storedPassword::make(line);
    return made;
}

// Under the lock, once the check is made against `seen`: the verdict on the
// card as it stands now. `again` when its password changed meanwhile (`seen`
// then holds the new one, and nothing is written).
bool decide(TryStore& store, const Check& made, int wrongBefore, accountFile::Record& seen, Try& verdict, bool& again,
            accountFile::Record& into) {
    again = false;
    bool settled = false;
    if (!store.settledBefore(settled, verdict, into)) return false;
    if (settled) return true;
    CardTries card;
    if (!store.read(card)) return false;
    bool written = true;
    if (!card.present) {
        verdict = Try::missing;
    } else if (card.kept) {
        // Kept by another machine while this try was checked.
        verdict = Try::kept;
    } else if (card.account.password != seen.password) {
        seen = card.account;
        again = true;
        return true;
    } else if (made.right) {
        verdict = Try::right;
        into = card.account;
        written = store.clearCount();
        if (written && !made.storedForm.empty()) {
            into.password = made.storedForm;
            written = store.storePassword(into);
        }
    } else {
        // The visit's own wrong tries in a row count, also when another
        // machine's right try cleared the bank's count meanwhile.
        const int count = std::max(card.wrong, wrongBefore) + 1;
        verdict = count >= kTriesAllowed ? Try::confiscated : Try::wrong;
        written = verdict == Try::confiscated ? store.keep() : store.recordWrong(count);
    }
    return written && store.settle(verdict);
}

}  // namespace

Try tryPassword(TryStore& store, const std::string& typed, int wrongBefore, accountFile::Record& into) {
    const HeldStops stops(store);
    accountFile::Record seen;
    const Try opened = openTry(store, seen);
    if (opened != Try::right) return opened;
    for (;;) {
        const Check made = check(seen.password, typed);
        Try verdict = Try::missing;
        bool again = false;
        store.underLock(TryStore::Stage::verdict,
                        [&] { return decide(store, made, wrongBefore, seen, verdict, again, into); });
        // The password changed while this try was checked: it is checked
        // again, against the new one.
        if (!again) return verdict;
    }
}

}  // namespace bank::tryRule
