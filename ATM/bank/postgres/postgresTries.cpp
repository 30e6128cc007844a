// A card's password tries in the database: the store the try rule
// (tryRule.h) works on. Each section of a try is one transaction that holds
// the account's row lock, run again from its start after a lost connection;
// the verdict is written with the try's id (atm_writes), so that a verdict
// whose COMMIT reply was lost is found and stands as it was settled.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "cardRules.h"
#include "locks.h"
#include "platform.h"
#include "postgresEngine.h"
#include "text.h"

namespace bank {
namespace {

// A card's state, read after its account's lock is ours: kept, wrong tries in
// a row, the checks in flight of other tries (live slots), whether try $2
// holds a slot, and the first free one of the $3 slots (NULL when none).
const char* const kTryState =
    "SELECT EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $1),"
    " COALESCE((SELECT count FROM atm_tries WHERE number = $1), 0),"
    " (SELECT count(*) FROM atm_try_slots WHERE number = $1 AND holder <> $2 AND expires > now()),"
    " EXISTS (SELECT 1 FROM atm_try_slots WHERE number = $1 AND holder = $2),"
    " (SELECT min(s) FROM generate_series(0, $3::integer - 1) s WHERE NOT EXISTS"
    "  (SELECT 1 FROM atm_try_slots t WHERE t.number = $1 AND t.slot = s AND t.expires > now()))";
// Takes slot $2 for try $3 for $4 seconds (a slot whose machine died frees
// itself then).
const char* const kTakeSlot =
    "INSERT INTO atm_try_slots (number, slot, holder, expires)"
    " VALUES ($1, $2::integer, $3, now() + make_interval(secs => $4::integer))"
    " ON CONFLICT (number, slot) DO UPDATE SET holder = EXCLUDED.holder, expires = EXCLUDED.expires";
const char* const kFreeSlot = "DELETE FROM atm_try_slots WHERE holder = $1";
// How long a slot lasts, and how often a try waiting for one looks again.
constexpr int kSlotSeconds = 20;
constexpr int kSlotPollMs = 100;
const char* const kRecordWrong =
    "INSERT INTO atm_tries (number, count) VALUES ($1, $2::integer)"
    " ON CONFLICT (number) DO UPDATE SET count = EXCLUDED.count";
const char* const kKeep =
    "WITH cleared AS (DELETE FROM atm_tries WHERE number = $1)"
    " INSERT INTO atm_kept_cards (number) VALUES ($1) ON CONFLICT DO NOTHING";
const char* const kClearCount = "DELETE FROM atm_tries WHERE number = $1";
const char* const kStorePassword = "UPDATE atm_accounts SET password = $2 WHERE number = $1";

// A verdict as atm_writes records it, both ways (its stored word is
// storedNames.h's).
struct VerdictOutcome {
    Try verdict;
    WriteOutcome outcome;
};
const VerdictOutcome kVerdicts[] = {
    {Try::right, WriteOutcome::right}, {Try::wrong, WriteOutcome::wrong},
    {Try::confiscated, WriteOutcome::confiscated}, {Try::kept, WriteOutcome::kept},
    {Try::missing, WriteOutcome::missing},
};

WriteOutcome outcomeOf(Try verdict) {
    for (const VerdictOutcome& row : kVerdicts) {
        if (row.verdict == verdict) return row.outcome;
    }
    return WriteOutcome::missing;
}

// The verdict a try recorded; a word of no verdict reads as the account gone
// (nothing logs in on it).
Try verdictOf(const std::string& text) {
    WriteOutcome outcome = WriteOutcome::missing;
    if (!fromStored(text, outcome)) return Try::missing;
    for (const VerdictOutcome& row : kVerdicts) {
        if (row.outcome == outcome) return row.verdict;
    }
    return Try::missing;
}

}  // namespace

class PostgresEngine::Tries : public TryStore {
public:
    Tries(PostgresEngine& engine, const std::string& cardNum)
        : engine_(engine), cardNum_(cardNum), id_(engine.newPostingId()) {}

    void underLock(Stage stage, const std::function<bool()>& section) override {
        // A verdict's COMMIT whose reply is lost is named by the try's id
        // should the server not come back.
        engine_.transact([&](bool) {
            changed_ = false;
            settled_ = false;
            takenNow_ = false;
            // The state is read after the account's lock is ours: statements
            // of their own, whose snapshots are taken once it is granted.
            if (!ran(engine_.session_.run(kLockAccount, {cardNum_}, &account_))) return stepOf(status_);
            engine_.refuseIfRetired(account_, 2);
            if (!section()) return stepOf(status_);
            // Found committed before its reply was lost: confirmed by a
            // commit, which the standby then holds too.
            if (settled_) return Step::confirm;
            return changed_ ? Step::commit : Step::abandon;
        }, stage == Stage::verdict ? id_ : std::string());
    }
    bool read(CardTries& card) override {
        card = CardTries();
        card.present = account_.count() == 1;
        if (!card.present) return true;
        card.account.cardNum = cardNum_;
        card.account.password = account_.text(0, 0);
        card.account.balance = engine_.balanceOf(account_.text(0, 1));
        if (!ran(engine_.session_.run(kTryState, {cardNum_, id_, std::to_string(kTriesAllowed)}, &state_))) return false;
        card.kept = state_.text(0, 0) == "t";
        card.wrong = std::atoi(state_.text(0, 1).c_str());
        return true;
    }
    bool takeSlot(bool& taken, int& inFlight) override {
        inFlight = std::atoi(state_.text(0, 2).c_str());
        // Taken before a lost reply: it is this try's still.
        taken = state_.text(0, 3) == "t";
        if (taken || state_.isNull(0, 4)) return true;
        taken = true;
        takenNow_ = true;
        return write(kTakeSlot, {cardNum_, state_.text(0, 4), id_, std::to_string(kSlotSeconds)});
    }
    bool freeSlot() override {
        if (!takenNow_) return write(kFreeSlot, {id_});
        // Taken in this transaction: its rollback gives it back.
        changed_ = false;
        return true;
    }
    bool settle(Try verdict) override {
        return write(kFreeSlot, {id_}) && ran(engine_.settleWrite(id_, outcomeOf(verdict)));
    }
    bool settledBefore(bool& found, Try& verdict, accountFile::Record& into) override {
        bool fresh = true;
        std::string outcome;
        if (!ran(engine_.claimWrite(id_, WriteKind::passwordTry, cardNum_, fresh, &outcome))) return false;
        found = settled_ = !fresh;
        if (!found) return true;
        verdict = verdictOf(outcome);
        if (verdict == Try::right && account_.count() == 1) {
            into.cardNum = cardNum_;
            into.password = account_.text(0, 0);
            into.balance = engine_.balanceOf(account_.text(0, 1));
        }
        return true;
    }
    bool recordWrong(int count) override { return write(kRecordWrong, {cardNum_, std::to_string(count)}); }
    bool keep() override { return write(kKeep, {cardNum_}); }
    bool clearCount() override { return write(kClearCount, {cardNum_}); }
    bool storePassword(const accountFile::Record& account) override {
        return write(kStorePassword, {cardNum_, account.password});
    }
    // Held across the try's transactions: each transaction's own hold
    // (NoStops) nests inside this one (platform.h).
    void holdStops() override { platform::deferStops(); }
    void letStops() override { platform::allowStops(); }
    void pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(kSlotPollMs)); }

private:
    bool ran(pg::Status status) {
        status_ = status;
        return status == pg::Status::ok;
    }
    // A statement whose change the transaction commits.
    bool write(const char* sql, const std::vector<std::string>& params) {
        changed_ = true;
        return ran(engine_.session_.run(sql, params));
    }

    PostgresEngine& engine_;
    std::string cardNum_;
    // The try's id: its slot's holder and its verdict's write.
    std::string id_;
    // Of the section running now.
    pg::Rows account_, state_;
    pg::Status status_ = pg::Status::ok;
    bool changed_ = false, settled_ = false, takenNow_ = false;
};

std::unique_ptr<TryStore> PostgresEngine::tryStore(const std::string& cardNum) {
    return std::unique_ptr<TryStore>(new Tries(*this, cardNum));
}

Try PostgresEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                                accountFile::Record& into) {
    if (!possibleNumber(cardNum)) return Try::missing;
    return tryRule::tryPassword(*tryStore(cardNum), typed, wrongBefore, into);
}

}  // namespace bank
