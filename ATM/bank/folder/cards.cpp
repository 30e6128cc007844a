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
#include "tryRule.h"

namespace bank::folder {
namespace {

// A card's tries in the folder: the count (".<number>.tries") and the kept
// mark (".<number>.kept") beside the account file, changed under the
// account's lock; the checks in flight hold bytes of the card's slot file
// (".<number>.trying"), which a machine that dies drops.
class FolderTries : public TryStore {
public:
    explicit FolderTries(const std::string& cardNum) : cardNum_(cardNum) {}

    void underLock(Stage, const std::function<bool()>& section) override {
        AccountLock lock(cardNum_);
        section();
    }
    bool read(CardTries& card) override {
        card = CardTries();
        card.present = accountFile::read(cardNum_, card.account) == accountFile::Problem::none;
        if (!card.present) return true;
        card.kept = isKeptLocked(cardNum_);
        if (!card.kept) card.wrong = triesOf(cardNum_);
        return true;
    }
    bool takeSlot(bool& taken, int& inFlight) override {
        if (!platform::takeSlot(fileNames::trying(cardNum_), kTriesAllowed, slot_, inFlight)) {
            fatalBankFile(fileNames::trying(cardNum_));
        }
        taken = slot_.slot >= 0;
        if (!taken) platform::releaseSlot(slot_);
        return true;
    }
    bool freeSlot() override {
        platform::releaseSlot(slot_);
        return true;
    }
    // The slot file goes when no other check holds one of its slots.
    bool settle(Try) override {
        platform::releaseSlot(slot_);
        platform::SlotHold probe;
        int inFlight = 0;
        const bool probed = platform::takeSlot(fileNames::trying(cardNum_), kTriesAllowed, probe, inFlight);
        platform::releaseSlot(probe);
        if (probed && inFlight == 0) platform::removeFile(fileNames::trying(cardNum_));
        return true;
    }
    // Every verdict is written under the lock it is decided under.
    bool settledBefore(bool& found, Try&, accountFile::Record&) override {
        found = false;
        return true;
    }
    bool recordWrong(int count) override {
        if (!replaceLocked(fileNames::tries(cardNum_), triesContent(count))) fatalBankFile(fileNames::tries(cardNum_));
        return true;
    }
    // The card is kept, then its count cleared (a machine dying in between
    // leaves a kept card, never a count without its mark).
    bool keep() override {
        if (!replaceLocked(fileNames::keptMark(cardNum_), keptMarkContent())) fatalOutput();
        return clearCount();
    }
    bool clearCount() override {
        if (!clearTriesLocked(cardNum_)) fatalBankFile(fileNames::tries(cardNum_));
        return true;
    }
    bool storePassword(const accountFile::Record& account) override {
        if (!replaceLocked(fileNames::accountFile(cardNum_), accountFile::content(account))) fatalOutput();
        return true;
    }
    // Held across the lock's sections: the lock's own hold of stops nests
    // inside this one (platform.h), so the lock's end lets none in.
    void holdStops() override { platform::deferStops(); }
    void letStops() override { platform::allowStops(); }
    void pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

private:
    std::string cardNum_;
    platform::SlotHold slot_;
};

}  // namespace

std::unique_ptr<TryStore> tryStore(const std::string& cardNum) {
    return std::unique_ptr<TryStore>(new FolderTries(cardNum));
}

}  // namespace bank::folder
