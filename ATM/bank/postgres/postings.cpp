// A customer's postings on the database: a deposit, a withdrawal, a
// transfer. Each is one transaction, confirmed once its COMMIT returned; a
// posting whose reply is lost is looked up by its id under its accounts'
// locks, so that it is shown done exactly when it committed.
#include <chrono>

#include "bankText.h"
#include "fatal.h"
#include "noStops.h"
#include "postgresEngine.h"
#include "postingRules.h"
#include "schema.h"
#include "text.h"

namespace bank {

namespace {

// The posting's accounts, locked in number order once the transaction's
// timeouts are set, with the folder of a retired bank (the schema's
// atm_lock_accounts).
const char* const kLockAccounts =
    "SELECT * FROM atm_lock_accounts($1, $2, '" ATM_PG_LOCK_TIMEOUT "', '" ATM_PG_IDLE_TIMEOUT "')";
// The posting's accounts once kLockAccounts has locked them, with whether
// each card is kept: a statement of its own, whose snapshot is taken once the
// locks are ours, so that a card kept by a transaction that held them before
// is seen kept.
const char* const kHeldAccounts =
    "SELECT a.number, a.password, a.balance::text, " ATM_RETIRED_TO ","
    " EXISTS (SELECT 1 FROM atm_kept_cards k WHERE k.number = a.number)"
    " FROM atm_accounts a WHERE a.number IN ($1, $2)";
// A posting is recorded in doubt with itself, in its own transaction: should
// its machine never learn that it committed (a lost reply, a server that
// does not come back, a machine killed), the record says so until the
// operator has looked. The records of the machine's postings whose answers
// it has shown ($3, an array) go in the same transaction. The counterparty
// and its balance are empty but for a transfer.
// Posted only while the account holds $11 when that is not empty (a posting
// decided on the balance last read, its account not locked before); answers
// whether it posted.
// The record in doubt tells until when the machine may still be working on
// the posting ($12 seconds): before then it is no doubt.
#define ATM_POST                                                                              \
    "atm_post($1, $2, $3::text[], $4, $5, $6, $7::numeric, $8::numeric, NULLIF($9, ''),"      \
    " NULLIF($10, '')::numeric, NULLIF($11, '')::numeric, '" ATM_PG_LOCK_TIMEOUT "', $12::integer)"
const char* const kPost = "SELECT " ATM_POST;
// The same in one round trip on the balance last read, once kQuickLock has
// locked the account (waiting at most the lock timeout, set before it):
// nothing posts when its card is kept (read with a snapshot taken once the
// lock is ours), and the locked way then refuses it.
const char* const kQuickLockTimeout = "SELECT set_config('lock_timeout', '" ATM_PG_LOCK_TIMEOUT "', true)";
const char* const kQuickLock = "SELECT FROM atm_accounts WHERE number = $1 FOR UPDATE";
const char* const kPostUnlessKept =
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $6) THEN false ELSE " ATM_POST " END";
// A posting refused after a lost connection, recorded as looked at: the same
// posting sent before the loss may yet reach the server by the old
// connection (a network that held it), and there it collides with this
// record instead of posting on a balance come back to the one it expected.
const char* const kRefusedAfterLoss =
    "INSERT INTO atm_doubts (posting, run, machine, kind, account, counterparty, amount, looked)"
    " VALUES ($1, $2, $3, $4, $5, NULLIF($6, ''), $7::numeric, now()) ON CONFLICT (posting) DO NOTHING";
// Whether the journal holds a posting.
const char* const kPosted = "SELECT 1 FROM atm_journal WHERE posting = $1";

// What the posting comes to on the balances held under the locks, into
// `after` (and the target's into `theirsAfter`).
Outcome decide(PostingKind kind, const decimal::Number& amount, const Held& mine, accountFile::Record& theirs,
               decimal::Number& after, decimal::Number& theirsAfter) {
    if (kind != PostingKind::transfer) return balanceAfter(mine, amount, kind == PostingKind::withdraw, after);
    const Outcome outcome = transferAfter(mine, theirs.balance, amount, after, theirsAfter);
    if (outcome != Outcome::done) return outcome;
    // The target as the folder would hold it (after an export): its file
    // must still read as an account.
    theirs.balance = theirsAfter;
    return accountFile::fits(theirs) ? Outcome::done : Outcome::tooLarge;
}

}  // namespace

Outcome PostgresEngine::deposit(accountFile::Record& current, const decimal::Number& amount) {
    return post(current, PostingKind::deposit, "", amount);
}

Outcome PostgresEngine::withdraw(accountFile::Record& current, const decimal::Number& amount) {
    return post(current, PostingKind::withdraw, "", amount);
}

Outcome PostgresEngine::transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) {
    return post(current, PostingKind::transfer, target, amount);
}

Outcome PostgresEngine::post(accountFile::Record& current, PostingKind kind, const std::string& target,
                             const decimal::Number& amount) {
    const Posting posting = {newPostingId(), kind, current.cardNum, target, amount};
    inDoubt_ = posting.id;
    const NoStops noStops;
    decimal::Number quickAfter;
    const Quick quick = postOnLastRead(current, posting, quickAfter);
    if (quick == Quick::posted) {
        accountFile::Record mine = current;
        mine.balance = quickAfter;
        return settle(current, mine, posting.id, Outcome::done);
    }
    const auto quickLost = std::chrono::steady_clock::now();
    if (quick == Quick::lost) reconnect(inDoubt_);
    accountFile::Record mine;
    const Outcome outcome = postLocked(current, posting, mine, quick == Quick::lost ? &quickLost : nullptr);
    return settle(current, mine, posting.id, outcome);
}

PostgresEngine::Quick PostgresEngine::postOnLastRead(const accountFile::Record& current, const Posting& posting,
                                                     decimal::Number& after) {
    // A deposit or a withdrawal the balance last read allows goes in one
    // round trip while that balance holds; otherwise (a transfer, whose
    // target's balance the machine has not read, a refusal, which is decided
    // on the balance the bank holds now, or a balance changed meanwhile) the
    // accounts are locked and read first.
    if (posting.kind == PostingKind::transfer || !lastReadHolds_ ||
        balanceAfter(current.balance, posting.amount, posting.kind == PostingKind::withdraw, after) != Outcome::done) {
        return Quick::notPosted;
    }
    const Quick quick = sendOnLastRead(current, posting, after);
    lastReadHolds_ = quick != Quick::notPosted;
    return quick;
}

PostgresEngine::Quick PostgresEngine::sendOnLastRead(const accountFile::Record& current, const Posting& posting,
                                                     const decimal::Number& after) {
    pg::Rows rows;
    const std::vector<std::string> params = postingParams(posting, after, "", decimal::text(current.balance));
    const pg::Status status = session_.runPipeline({{"BEGIN", {}},
                                                    {kQuickLockTimeout, {}},
                                                    {kQuickLock, {current.cardNum}},
                                                    {kPostUnlessKept, params},
                                                    {"COMMIT", {}}},
                                                   &rows, 3);
    switch (status) {
        case pg::Status::ok:
            return rows.count() == 1 && rows.text(0, 0) == "t" ? Quick::posted : Quick::notPosted;
        case pg::Status::lost:
            return Quick::lost;
        case pg::Status::retry:
            // The failed transaction is still open: it ends here, with
            // nothing written, and the locked way goes on.
            session_.run("ROLLBACK");
            return Quick::notPosted;
        case pg::Status::failed:
            break;
    }
    pg::fail(bankText::kServerError, session_, session_.message());
}

Outcome PostgresEngine::postLocked(const accountFile::Record& current, const Posting& posting,
                                   accountFile::Record& mine, const std::chrono::steady_clock::time_point* lostSince) {
    const bool isTransfer = posting.kind == PostingKind::transfer;
    const std::vector<std::string> accounts = {posting.number, isTransfer ? posting.target : posting.number};
    const std::vector<pg::Statement> opening = {{kLockAccounts, accounts}, {kHeldAccounts, accounts}};
    pg::Rows rows;
    Outcome outcome = Outcome::done;
    transact(opening, rows, [&](bool afterLoss, pg::Statement& closing) {
        accountFile::Record theirs;
        bool mineKept = false;
        readHeld(rows, posting, mine, theirs, mineKept);
        // An account other machines post on too: its postings are decided
        // under its lock until one finds it as this machine left it.
        lastReadHolds_ = decimal::compare(mine.balance, current.balance) == 0;
        if (afterLoss) {
            // The accounts are locked: a posting sent before the loss has
            // committed or never will.
            bool posted = false;
            const pg::Status status = findPosted(posting.id, posted);
            if (status != pg::Status::ok) return stepOf(status);
            if (posted) {
                // It committed: the balance just read holds it. So does the
                // folder of a bank retired since (the retirement waited for
                // it): the answer is shown before the machine refuses that.
                // It may be on this server only: it is confirmed by a commit.
                outcome = Outcome::done;
                return Step::confirm;
            }
        }
        refuseIfRetired(rows, 3);
        decimal::Number after, theirsAfter;
        outcome = decide(posting.kind, posting.amount, Held{mine.balance, mineKept}, theirs, after, theirsAfter);
        if (outcome != Outcome::done) {
            // Refused after a loss: the posting's id is recorded as looked at
            // (kRefusedAfterLoss), so that it never posts later.
            if (!afterLoss) return Step::abandon;
            closing.sql = kRefusedAfterLoss;
            closing.params = {posting.id,     run_,           machine_,
                              storedText(posting.kind), posting.number, posting.target,
                              decimal::text(posting.amount)};
            return Step::commit;
        }
        closing.sql = kPost;
        closing.params = postingParams(posting, after, isTransfer ? decimal::text(theirsAfter) : "", "");
        mine.balance = after;
        return Step::commit;
    }, lostSince);
    return outcome;
}

void PostgresEngine::readHeld(const pg::Rows& rows, const Posting& posting, accountFile::Record& mine,
                              accountFile::Record& theirs, bool& mineKept) {
    bool haveMine = false, haveTheirs = false;
    for (int row = 0; row < rows.count(); ++row) {
        const bool isMine = rows.text(row, 0) == posting.number;
        accountFile::Record& record = isMine ? mine : theirs;
        (isMine ? haveMine : haveTheirs) = true;
        record.cardNum = rows.text(row, 0);
        record.password = rows.text(row, 1);
        record.balance = balanceOf(rows.text(row, 2));
        if (isMine) mineKept = rows.text(row, 4) == "t";
    }
    if (!haveMine || (posting.kind == PostingKind::transfer && !haveTheirs)) fatalInput();
}

pg::Status PostgresEngine::findPosted(const std::string& id, bool& posted) {
    pg::Rows rows;
    const pg::Status status = session_.run(kPosted, {id}, &rows);
    posted = rows.count() == 1;
    return status;
}

Outcome PostgresEngine::settle(accountFile::Record& current, const accountFile::Record& now, const std::string& id,
                               Outcome outcome) {
    inDoubt_.clear();
    // The answer is in, and the machine shows it next. The records it
    // answers (its earlier ones too) go with the next posting, or when the
    // machine waits for its customer or the card leaves (forgetAnswered).
    // A refused posting committed nothing: the records stay for the next.
    if (outcome == Outcome::done) answered_ = {id};
    take(current, now);
    return outcome;
}

std::vector<std::string> PostgresEngine::postingParams(const Posting& posting, const decimal::Number& after,
                                                      const std::string& targetAfter,
                                                      const std::string& expected) const {
    return {posting.id,
            run_,
            arrayOf(answered_),
            machine_,
            storedText(posting.kind),
            posting.number,
            decimal::text(after),
            decimal::text(posting.amount),
            posting.target,
            targetAfter,
            expected,
            std::to_string(pg::workingSeconds())};
}

}  // namespace bank
