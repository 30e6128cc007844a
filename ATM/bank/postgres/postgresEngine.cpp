// The dialogue's calls on the database.
#include "postgresEngine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "bankText.h"
#include "cards.h"
#include "databaseEngine.h"
#include "fatal.h"
#include "platform.h"
#include "postingRules.h"
#include "schema.h"
#include "storedPassword.h"
#include "text.h"

namespace bank {

bool databaseBuiltIn() { return true; }

std::unique_ptr<Engine> openDatabase(const std::string& address, bool bare) {
    std::unique_ptr<PostgresEngine> engine(new PostgresEngine(address));
    engine->open(bare);
    return engine;
}

namespace {

// Holds back Ctrl-Z while it lives: a machine stopped inside a transaction
// would keep its accounts locked and every other machine waiting. Guards
// nest: stops come back only when the outermost one ends, so that a
// transaction inside a password check does not let them in early.
class NoStops {
public:
    NoStops() {
        if (depth()++ == 0) platform::deferStops();
    }
    ~NoStops() {
        if (--depth() == 0) platform::allowStops();
    }
    NoStops(const NoStops&) = delete;
    NoStops& operator=(const NoStops&) = delete;

private:
    static int& depth() {
        static int guards = 0;
        return guards;
    }
};

const char* const kLockAccounts =
    "SELECT number, password, balance::text FROM atm_accounts WHERE number IN ($1, $2)"
    " ORDER BY number COLLATE \"C\" FOR UPDATE";
const char* const kPostOne =
    "WITH moved AS (UPDATE atm_accounts SET balance = $5::numeric WHERE number = $4)"
    " INSERT INTO atm_journal (posting, machine, kind, account, amount, balance)"
    " VALUES ($1, $2, $3, $4, $6::numeric, $5::numeric)";
const char* const kPostTransfer =
    "WITH moved AS (UPDATE atm_accounts SET balance = CASE number WHEN $4 THEN $5::numeric ELSE $8::numeric END"
    " WHERE number IN ($4, $7))"
    " INSERT INTO atm_journal (posting, machine, kind, account, amount, balance, counterparty, counter_balance)"
    " VALUES ($1, $2, $3, $4, $6::numeric, $5::numeric, $7, $8::numeric)";
// A card's stored password, whether it is kept, its wrong tries in a row and
// its balance.
const char* const kCardState =
    "SELECT a.password, EXISTS (SELECT 1 FROM atm_kept_cards k WHERE k.number = a.number),"
    " COALESCE((SELECT t.count FROM atm_tries t WHERE t.number = a.number), 0), a.balance::text"
    " FROM atm_accounts a WHERE a.number = $1";
const char* const kKeep =
    "WITH cleared AS (DELETE FROM atm_tries WHERE number = $1)"
    " INSERT INTO atm_kept_cards (number) VALUES ($1) ON CONFLICT DO NOTHING";

}  // namespace

PostgresEngine::PostgresEngine(const std::string& address) : session_(address) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    machine_ = std::string(host) + ":" + std::to_string(getpid());
    std::random_device random;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08x%08x", random(), random());
    idPrefix_ = prefix;
}

void PostgresEngine::open(bool bare) {
    if (!session_.connect()) pg::fail(bankText::kNoServer, session_, session_.message());
    if (bare) return;
    pg::Rows rows;
    const pg::Status status = session_.run("SELECT max(version) FROM atm_schema", {}, &rows);
    if (status == pg::Status::failed && session_.sqlState() == "42P01") pg::fail(bankText::kNoSchema, session_, "");
    if (status != pg::Status::ok) pg::fail(bankText::kNoServer, session_, session_.message());
    if (rows.text(0, 0) != std::to_string(pg::kSchemaVersion)) {
        pg::fail(bankText::kNoSchema, session_, "schema version " + rows.text(0, 0));
    }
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

bool PostgresEngine::transact(const std::function<Step(bool afterLoss)>& body) {
    pg::Rows unused;
    return transact({}, unused, [&](bool afterLoss, pg::Statement&) { return body(afterLoss); });
}

bool PostgresEngine::transact(const pg::Statement& opening, pg::Rows& openingRows,
                              const std::function<Step(bool afterLoss, pg::Statement& closing)>& body) {
    const pg::Statement begin = {"BEGIN", {}}, commit = {"COMMIT", {}};
    const NoStops noStops;
    bool lostBefore = false;
    for (;;) {
        pg::Statement closing;
        pg::Status status =
            opening.sql.empty() ? session_.run(begin.sql) : session_.runPair(begin, opening, &openingRows);
        Step step = status == pg::Status::ok ? body(lostBefore, closing) : stepOf(status);
        if (step == Step::commit) {
            status = closing.sql.empty() ? session_.run(commit.sql) : session_.runPair(closing, commit);
            if (status == pg::Status::ok) return true;
            step = stepOf(status);
        }
        switch (step) {
            case Step::commit:
                break;
            case Step::abandon:
                // A lost connection here rolls the transaction back as well.
                session_.run("ROLLBACK");
                return false;
            case Step::lost:
                lostBefore = true;
                session_.reconnect();
                break;
            case Step::retry:
                session_.run("ROLLBACK");
                break;
            case Step::failed:
                pg::fail(bankText::kServerError, session_, session_.message());
        }
    }
}

void PostgresEngine::ask(const std::string& sql, const std::vector<std::string>& params, pg::Rows& rows) {
    for (;;) {
        const pg::Status status = session_.run(sql, params, &rows);
        if (status == pg::Status::ok) return;
        if (status != pg::Status::lost && status != pg::Status::retry) {
            pg::fail(bankText::kServerError, session_, session_.message());
        }
        if (status == pg::Status::lost) session_.reconnect();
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

void PostgresEngine::keep(const std::string& cardNum) {
    pg::Rows rows;
    ask(kKeep, {cardNum}, rows);
}

int PostgresEngine::takeSlot(const std::string& cardNum, int& heldByOthers) {
    heldByOthers = 0;
    int slot = -1;
    for (int i = 0; i < kTriesAllowed; ++i) {
        pg::Rows rows;
        ask("SELECT pg_try_advisory_lock(hashtext($1), $2::integer)", {cardNum, std::to_string(i)}, rows);
        if (rows.text(0, 0) != "t") {
            ++heldByOthers;
        } else if (slot < 0) {
            slot = i;
        } else {
            releaseSlot(cardNum, i);
        }
    }
    return slot;
}

void PostgresEngine::releaseSlot(const std::string& cardNum, int slot) {
    if (slot < 0) return;
    pg::Rows rows;
    ask("SELECT pg_advisory_unlock(hashtext($1), $2::integer)", {cardNum, std::to_string(slot)}, rows);
}

Try PostgresEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into) {
    if (!possibleNumber(cardNum)) return Try::missing;
    // A try is checked only while the wrong tries recorded and the checks in
    // flight (slots: advisory locks of this session, which the server drops
    // with a dead machine's connection) stay within the tries allowed; a try
    // beyond them waits for their verdicts.
    std::string password;
    int slot = -1;
    for (;;) {
        pg::Rows rows;
        ask(kCardState, {cardNum}, rows);
        if (rows.count() == 0) return Try::missing;
        if (rows.text(0, 1) == "t") return Try::kept;
        const int wrong = std::atoi(rows.text(0, 2).c_str());
        if (wrong >= kTriesAllowed) {
            keep(cardNum);
            return Try::kept;
        }
        int inFlight = 0;
        slot = takeSlot(cardNum, inFlight);
        if (slot >= 0 && wrong + inFlight < kTriesAllowed) {
            password = rows.text(0, 0);
            break;
        }
        releaseSlot(cardNum, slot);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Try result = Try::missing;
    // The digest takes a while: outside the transaction, with Ctrl-Z held
    // back until the slot is released, so that a stopped machine does not
    // sit on it.
    const NoStops noStops;
    for (bool again = true; again;) {
        again = false;
        const bool right = passwordMatches(password, typed);
        const bool bare = !storedPassword::isStoredForm(password);
        const std::string storedForm = right && bare ? storedPassword::make(password) : std::string();
        // Only a try found wrong counts, and it is committed before its
        // verdict is shown; a password changed meanwhile is checked again.
        transact([&](bool) {
            pg::Rows rows;
            pg::Status status = session_.run(std::string(kCardState) + " FOR UPDATE OF a", {cardNum}, &rows);
            if (status != pg::Status::ok) return stepOf(status);
            if (rows.count() == 0 || rows.text(0, 1) == "t") {
                result = rows.count() == 0 ? Try::missing : Try::kept;
                return Step::abandon;
            }
            if (rows.text(0, 0) != password) {
                password = rows.text(0, 0);
                again = true;
                return Step::abandon;
            }
            if (right) {
                result = Try::right;
                status = session_.run("DELETE FROM atm_tries WHERE number = $1", {cardNum});
                const std::string now = bare ? storedForm : password;
                if (status == pg::Status::ok && bare) {
                    status = session_.run("UPDATE atm_accounts SET password = $2 WHERE number = $1", {cardNum, now});
                }
                into.cardNum = cardNum;
                into.password = now;
                into.balance = balanceOf(rows.text(0, 3));
                return stepOf(status);
            }
            const int count = std::max(std::atoi(rows.text(0, 2).c_str()), wrongBefore) + 1;
            if (count >= kTriesAllowed) {
                result = Try::confiscated;
                return stepOf(session_.run(kKeep, {cardNum}));
            }
            result = Try::wrong;
            return stepOf(session_.run("INSERT INTO atm_tries (number, count) VALUES ($1, $2::integer)"
                                       " ON CONFLICT (number) DO UPDATE SET count = EXCLUDED.count",
                                       {cardNum, std::to_string(count)}));
        });
    }
    releaseSlot(cardNum, slot);
    return result;
}

Outcome PostgresEngine::post(accountFile::Record& current, const std::string& kind, const std::string& target,
                             const decimal::Number& amount) {
    const std::string id = newPostingId();
    const std::string number = current.cardNum;
    const bool isTransfer = !target.empty();
    Outcome outcome = Outcome::done;
    accountFile::Record mine;
    pg::Rows rows;
    transact({kLockAccounts, {number, isTransfer ? target : number}}, rows, [&](bool afterLoss, pg::Statement& closing) {
        accountFile::Record theirs;
        bool haveMine = false, haveTheirs = false;
        for (int row = 0; row < rows.count(); ++row) {
            accountFile::Record& record = rows.text(row, 0) == number ? mine : theirs;
            (rows.text(row, 0) == number ? haveMine : haveTheirs) = true;
            record.cardNum = rows.text(row, 0);
            record.password = rows.text(row, 1);
            record.balance = balanceOf(rows.text(row, 2));
        }
        if (!haveMine || (isTransfer && !haveTheirs)) fatalInput();
        if (afterLoss) {
            // The accounts are locked: a posting sent before the loss has
            // committed or never will.
            pg::Rows posted;
            const pg::Status status = session_.run("SELECT 1 FROM atm_journal WHERE posting = $1", {id}, &posted);
            if (status != pg::Status::ok) return stepOf(status);
            if (posted.count() == 1) {
                // It committed: the balance just read holds it.
                outcome = Outcome::done;
                return Step::abandon;
            }
        }
        decimal::Number after, theirsAfter;
        outcome = isTransfer ? transferAfter(mine.balance, theirs.balance, amount, after, theirsAfter)
                             : balanceAfter(mine.balance, amount, kind == "withdraw", after);
        if (outcome == Outcome::done && isTransfer) {
            // The target as the folder would hold it (after an export): its
            // file must still read as an account.
            theirs.balance = theirsAfter;
            if (!accountFile::fits(theirs)) outcome = Outcome::tooLarge;
        }
        if (outcome != Outcome::done) return Step::abandon;
        closing.params = {id, machine_, kind, number, decimal::text(after), decimal::text(amount)};
        closing.sql = kPostOne;
        if (isTransfer) {
            closing.params.push_back(target);
            closing.params.push_back(decimal::text(theirsAfter));
            closing.sql = kPostTransfer;
        }
        mine.balance = after;
        return Step::commit;
    });
    take(current, mine);
    return outcome;
}

Outcome PostgresEngine::deposit(accountFile::Record& current, const decimal::Number& amount) {
    return post(current, "deposit", "", amount);
}

Outcome PostgresEngine::withdraw(accountFile::Record& current, const decimal::Number& amount) {
    return post(current, "withdraw", "", amount);
}

Outcome PostgresEngine::transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) {
    return post(current, "transfer", target, amount);
}

bool PostgresEngine::changePassword(accountFile::Record& current, const std::string& newPassword) {
    const std::string stored = storedPassword::make(newPassword);
    pg::Rows rows;
    // Only over the password the customer has just typed, or over this very
    // change (its salt is its own) when a lost reply sends it again.
    ask("UPDATE atm_accounts SET password = $2 WHERE number = $1 AND password IN ($2, $3)"
        " RETURNING password, balance::text",
        {current.cardNum, stored, current.password}, rows);
    if (rows.count() == 0) {
        refresh(current);
        return false;
    }
    refreshFrom(current, rows);
    return true;
}

void PostgresEngine::refresh(accountFile::Record& current) {
    pg::Rows rows;
    ask("SELECT password, balance::text FROM atm_accounts WHERE number = $1", {current.cardNum}, rows);
    refreshFrom(current, rows);
}

void PostgresEngine::returnCard(accountFile::Record& current) { refresh(current); }

}  // namespace bank
