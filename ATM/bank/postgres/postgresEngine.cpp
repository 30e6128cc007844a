// The dialogue's calls on the database.
#include "postgresEngine.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "bankText.h"
#include "fatal.h"
#include "locks.h"
#include "operatorNotes.h"
#include "platform.h"
#include "postingRules.h"
#include "schema.h"
#include "storedPassword.h"
#include "text.h"

namespace bank {

std::unique_ptr<Engine> openPostgres(const std::string& address, bool bare) {
    std::string why;
    if (!pg::checkWaits(why)) {
        platform::writeError(why);
        std::exit(2);  // a usage error, as an ATM_BANK no engine serves
    }
    std::unique_ptr<PostgresEngine> engine(new PostgresEngine(address));
    engine->open(bare);
    return engine;
}

namespace {

// The records of answered postings on their own, when no posting follows.
const char* const kForgetAnswered = "DELETE FROM atm_doubts WHERE posting = ANY ($1::text[])";
// The account's row as the bank holds it, with the folder of a retired bank.
const char* const kReadAccount =
    "SELECT password, balance::text, " ATM_RETIRED_TO " FROM atm_accounts WHERE number = $1";

}  // namespace

PostgresEngine::PostgresEngine(const std::string& address) : session_(address) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    machine_ = std::string(host) + ":" + std::to_string(getpid());
    std::random_device random;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08x%08x", random(), random());
    idPrefix_ = prefix;
    run_ = idPrefix_ + "-" + machine_;
}

void PostgresEngine::open(bool bare) {
    if (!session_.connect()) pg::fail(bankText::kNoServer, session_, session_.message());
    if (bare) return;
    pg::Rows rows;
    const pg::Status status = session_.run("SELECT max(version) FROM atm_schema", {}, &rows);
    if (status == pg::Status::failed && session_.sqlState() == pg::sqlState::kUndefinedTable) pg::fail(bankText::kNoSchema, session_, "");
    if (status != pg::Status::ok) pg::fail(bankText::kNoServer, session_, session_.message());
    const int version = std::atoi(rows.text(0, 0).c_str());
    if (version > pg::kSchemaVersion) pg::fail(bankText::kNewerSchema, session_, "schema version " + rows.text(0, 0));
    if (version < pg::kSchemaVersion) pg::fail(bankText::kOldSchema, session_, "schema version " + rows.text(0, 0));
    ask("SELECT " ATM_RETIRED_TO, {}, rows);
    refuseIfRetired(rows, 0);
    // Postings whose machine never had the answer are told to the operator
    // at every start until they have been looked at; the machine serves all
    // the same.
    std::string ids;
    for (const Unresolved& one : unresolved()) ids += (ids.empty() ? "" : ", ") + one.posting;
    if (!ids.empty()) noteForOperator(std::string(language::pick(bankText::kUnresolvedNotice)) + ids + "\n");
}

std::string PostgresEngine::name() const { return "PostgreSQL"; }

PostgresEngine::Step PostgresEngine::stepOf(pg::Status status) {
    switch (status) {
        case pg::Status::ok:
            return Step::commit;
        case pg::Status::lost:
            return Step::lost;
        case pg::Status::retry:
            return Step::retry;
        case pg::Status::failed:
            break;
    }
    return Step::failed;
}

bool PostgresEngine::transact(const std::function<Step(bool afterLoss)>& body, const std::string& write) {
    pg::Rows unused;
    if (!write.empty()) inDoubt_ = write;
    const bool done =
        transact({pg::kTransactionSettings}, unused, [&](bool afterLoss, pg::Statement&) { return body(afterLoss); });
    if (!write.empty()) inDoubt_.clear();
    return done;
}

bool PostgresEngine::transact(const std::vector<pg::Statement>& opening, pg::Rows& openingRows,
                              const std::function<Step(bool afterLoss, pg::Statement& closing)>& body,
                              const std::chrono::steady_clock::time_point* lostSince) {
    const pg::Statement begin = {"BEGIN", {}}, commit = {"COMMIT", {}};
    // A row lock is written to the server's log and gives the transaction
    // an id: its COMMIT is then logged and waits for the standby as a
    // write's does (a transaction id alone logs nothing before the commit,
    // and such a commit does not wait). A shared lock of the version's row
    // holds up nobody but a migration.
    const pg::Statement assignId = {"SELECT FROM atm_schema FOR KEY SHARE", {}};
    std::vector<pg::Statement> first = {begin};
    first.insert(first.end(), opening.begin(), opening.end());
    const NoStops noStops;
    bool lostBefore = lostSince != nullptr;
    // A COMMIT sent and its reply lost (or warned): whether it committed, and
    // durably, is not known until a later commit has been acknowledged,
    // which a second loss may come before. The wait for that counts from
    // the first loss.
    bool unsure = lostBefore;
    std::chrono::steady_clock::time_point unsureSince = lostBefore ? *lostSince : std::chrono::steady_clock::now();
    // Losses that follow each other are one trouble, bounded by one wait
    // from the first (a server that answers and then fails again).
    std::chrono::steady_clock::time_point lostFirst = unsureSince;
    // The first of the lost races and lock waits given up in a row.
    bool retrying = false;
    std::chrono::steady_clock::time_point retryFirst;
    for (;;) {
        pg::Statement closing;
        bool committing = false;
        pg::Status status = session_.runPipeline(first, &openingRows);
        Step step = status == pg::Status::ok ? body(lostBefore, closing) : stepOf(status);
        if (step == Step::commit || step == Step::confirm) {
            committing = true;
            if (step == Step::confirm) {
                status = session_.runPair(assignId, commit);
            } else {
                status = closing.sql.empty() ? session_.run(commit.sql) : session_.runPair(closing, commit);
            }
            if (status == pg::Status::ok) return true;
            step = stepOf(status);
        }
        switch (step) {
            case Step::commit:
            case Step::confirm:
                break;
            case Step::abandon:
                // A lost connection here rolls the transaction back as well.
                session_.run("ROLLBACK");
                return false;
            case Step::lost:
                if (!lostBefore) lostFirst = std::chrono::steady_clock::now();
                lostBefore = true;
                retrying = false;
                if (committing && !unsure) unsureSince = std::chrono::steady_clock::now();
                unsure = unsure || committing;
                if (unsure) {
                    reconnect(inDoubt_, unsureSince);
                } else {
                    reconnect("", lostFirst);
                }
                break;
            case Step::retry:
                // A write in doubt whose look waits out the lock timeout again
                // and again (its own COMMIT may hold the lock while it waits
                // for a standby that is down) is bounded by the same wait as
                // its reconnects: a new connection, after a pause, until then.
                // Any other write retried for that long (its account's lock
                // held by such a COMMIT) ends there too.
                if (!retrying) retryFirst = std::chrono::steady_clock::now();
                retrying = true;
                if (unsure) {
                    reconnect(inDoubt_, unsureSince);
                } else if (session_.waitedOut(retryFirst)) {
                    reconnect("", retryFirst);
                } else {
                    session_.run("ROLLBACK");
                }
                break;
            case Step::failed:
                // A COMMIT of the write sent before and not answered: the
                // write may have been made, and the last words say so.
                pg::fail(bankText::kServerError, session_,
                         pg::inDoubtBefore(unsure ? inDoubt_ : std::string(), session_.message()));
        }
    }
}

void PostgresEngine::ask(const std::string& sql, const std::vector<std::string>& params, pg::Rows& rows) {
    bool lost = false;
    std::chrono::steady_clock::time_point lostFirst;
    for (;;) {
        // In one pipeline: one implicit transaction with the settings.
        const pg::Status status = session_.runPair(pg::kTransactionSettings, {sql, params}, &rows);
        if (status == pg::Status::ok) return;
        if (status != pg::Status::lost && status != pg::Status::retry) {
            pg::fail(bankText::kServerError, session_, session_.message());
        }
        if (status == pg::Status::lost) {
            if (!lost) lostFirst = std::chrono::steady_clock::now();
            lost = true;
            reconnect("", lostFirst);
        }
    }
}

decimal::Number PostgresEngine::balanceOf(const std::string& text) {
    decimal::Number value;
    bool negative = false;
    if (decimal::parse(text, value, negative) != decimal::Parsed::exact || decimal::rangeOf(value) != decimal::Range::ok) {
        pg::fail(bankText::kServerError, session_, "balance " + text);
    }
    return value;
}

void PostgresEngine::refuseIfRetired(const pg::Rows& rows, int column) {
    if (rows.count() > 0 && !rows.isNull(0, column)) pg::fail(bankText::kRetired, session_, rows.text(0, column));
}

void PostgresEngine::refreshFrom(accountFile::Record& current, const pg::Rows& rows) {
    if (rows.count() != 1) fatalInput();
    accountFile::Record record;
    record.cardNum = current.cardNum;
    record.password = rows.text(0, 0);
    record.balance = balanceOf(rows.text(0, 1));
    take(current, record);
}

std::string PostgresEngine::newPostingId() { return idPrefix_ + "-" + machine_ + "-" + std::to_string(++postings_); }

CardState PostgresEngine::openCard(const std::string& cardNum) {
    if (!possibleNumber(cardNum)) return CardState::missing;
    pg::Rows rows;
    ask("SELECT EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $1) FROM atm_accounts WHERE number = $1", {cardNum},
        rows);
    if (rows.count() == 0) return CardState::missing;
    return rows.text(0, 0) == "t" ? CardState::kept : CardState::ok;
}

bool PostgresEngine::accountExists(const std::string& cardNum) { return openCard(cardNum) != CardState::missing; }

pg::Status PostgresEngine::claimWrite(const std::string& id, WriteKind kind, const std::string& number, bool& fresh,
                                      std::string* outcome) {
    pg::Rows rows;
    pg::Status status = session_.run(
        "INSERT INTO atm_writes (id, machine, kind, number) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING id",
        {id, machine_, storedText(kind), number}, &rows);
    fresh = rows.count() == 1;
    if (status != pg::Status::ok || fresh || outcome == nullptr) return status;
    status = session_.run("SELECT COALESCE(outcome, '') FROM atm_writes WHERE id = $1", {id}, &rows);
    *outcome = rows.count() == 1 ? rows.text(0, 0) : "";
    return status;
}

pg::Status PostgresEngine::settleWrite(const std::string& id, WriteOutcome outcome) {
    return session_.run("UPDATE atm_writes SET outcome = $2 WHERE id = $1", {id, storedText(outcome)});
}

pg::Status PostgresEngine::forgetAnswered() {
    if (answered_.empty()) return pg::Status::ok;
    // The ids are kept until their removal is committed as a posting is (on
    // the synchronous standby too): a removal a failover loses would bring
    // the records back. A lost or warned one is made again the next time.
    const pg::Status status = session_.runPair(pg::kTransactionSettings, {kForgetAnswered, {arrayOf(answered_)}});
    if (status == pg::Status::ok) answered_.clear();
    return status;
}

void PostgresEngine::reconnect(const std::string& inDoubt, std::chrono::steady_clock::time_point since) {
    session_.reconnect(inDoubt, since);
    // First thing on the new connection: the records of the postings this
    // machine has shown go (a removal sent before the loss may not have
    // committed).
    forgetAnswered();
}

void PostgresEngine::idle() {
    // A removal whose connection was lost is made on a new one: the machine
    // may end next (at the end of its input), and the records of postings
    // it showed must not outlive it.
    if (forgetAnswered() == pg::Status::lost) reconnect();
}

PasswordChange PostgresEngine::changePassword(accountFile::Record& current, const std::string& newPassword) {
    const std::string stored = storedPassword::make(newPassword);
    PasswordChange change = PasswordChange::done;
    pg::Rows account;
    transact([&](bool) {
        // Whether the card is kept is read once the account's lock is ours:
        // a statement of its own, whose snapshot is taken then.
        pg::Status status = session_.run(kLockAccount, {current.cardNum}, &account);
        if (status != pg::Status::ok) return stepOf(status);
        if (account.count() != 1) fatalInput();
        // This very change (its salt is its own) committed before its reply
        // was lost: it stands, also when the bank was retired since (the
        // folder holds it, and it is shown done before the machine refuses
        // the retired bank).
        change = PasswordChange::done;
        if (account.text(0, 0) == stored) return Step::confirm;
        refuseIfRetired(account, 2);
        pg::Rows kept;
        status = session_.run("SELECT EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $1)", {current.cardNum}, &kept);
        if (status != pg::Status::ok) return stepOf(status);
        change = passwordChange(kept.text(0, 0) == "t", account.text(0, 0), current.password);
        if (change != PasswordChange::done) return Step::abandon;
        return stepOf(session_.run("UPDATE atm_accounts SET password = $2 WHERE number = $1", {current.cardNum, stored}));
    }, current.cardNum);
    accountFile::Record now;
    now.cardNum = current.cardNum;
    now.password = change == PasswordChange::done ? stored : account.text(0, 0);
    now.balance = balanceOf(account.text(0, 1));
    take(current, now);
    return change;
}

void PostgresEngine::refresh(accountFile::Record& current) {
    // The balance is shown: it is read in a transaction that commits as a
    // confirmation does, so that whatever it saw (another machine's posting
    // committed on this server while its wait for the standby was cancelled)
    // is on the synchronous standby too before the screen shows it.
    pg::Rows rows;
    transact([&](bool) {
        const pg::Status status = session_.run(kReadAccount, {current.cardNum}, &rows);
        return status == pg::Status::ok ? Step::confirm : stepOf(status);
    });
    refuseIfRetired(rows, 2);
    refreshFrom(current, rows);
}

void PostgresEngine::returnCard(accountFile::Record& current) {
    forgetAnswered();
    // Nothing of it is shown.
    pg::Rows rows;
    ask(kReadAccount, {current.cardNum}, rows);
    refuseIfRetired(rows, 2);
    refreshFrom(current, rows);
}

}  // namespace bank
