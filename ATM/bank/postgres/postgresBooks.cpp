// The operator's calls on the database.
#include <cstdlib>
#include <map>

#include "bankText.h"
#include "fileNames.h"
#include "postgresEngine.h"
#include "schema.h"
#include "standbys.h"
#include "storedPassword.h"
#include "text.h"

namespace bank {
namespace {

// Every account with its card's state, in number order.
const char* const kAccountsQuery =
    "SELECT a.number, a.password, a.balance::text,"
    " EXISTS (SELECT 1 FROM atm_kept_cards k WHERE k.number = a.number),"
    " COALESCE((SELECT t.count FROM atm_tries t WHERE t.number = a.number), 0)"
    " FROM atm_accounts a ORDER BY a.number COLLATE \"C\"";

// The account whose number has the value $2 (fileNames::valueOf) but is not
// $1, if any: the same computed by the server.
const char* const kSameValueQuery =
    "SELECT number FROM atm_accounts WHERE number <> $1 AND number ~ '^[0-9]+$'"
    " AND COALESCE(NULLIF(ltrim(number, '0'), ''), '0') = $2 ORDER BY number COLLATE \"C\" LIMIT 1";

}  // namespace

Schema PostgresEngine::init() {
    Schema schema;
    transact([&](bool) {
        schema = Schema();
        // Two operators running init at once wait for each other here.
        pg::Status status = session_.run("SELECT pg_advisory_xact_lock(7405011)");
        pg::Rows rows;
        if (status == pg::Status::ok) status = session_.run("SELECT to_regclass('atm_schema') IS NOT NULL", {}, &rows);
        if (status == pg::Status::ok && rows.text(0, 0) == "t") {
            status = session_.run("SELECT COALESCE(max(version), 0) FROM atm_schema", {}, &rows);
            if (status == pg::Status::ok) schema.before = std::atoi(rows.text(0, 0).c_str());
        }
        if (status != pg::Status::ok) return stepOf(status);
        schema.now = schema.before;
        if (schema.before > pg::kSchemaVersion) {
            schema.newer = true;
            return Step::abandon;
        }
        if (schema.before == pg::kSchemaVersion) return Step::abandon;
        // A new bank is made as version 1 and migrated like an old one, in
        // this one transaction.
        for (const char* const* sql = pg::kCreateVersion1; *sql && status == pg::Status::ok; ++sql) {
            status = session_.run(*sql);
        }
        for (const char* const* sql = pg::kMigrateTo2; schema.before < 2 && *sql && status == pg::Status::ok; ++sql) {
            status = session_.run(*sql);
        }
        for (const char* const* sql = pg::kMigrateTo3; schema.before < 3 && *sql && status == pg::Status::ok; ++sql) {
            status = session_.run(*sql);
        }
        for (const char* const* sql = pg::kMigrateTo4; schema.before < 4 && *sql && status == pg::Status::ok; ++sql) {
            status = session_.run(*sql);
        }
        for (const char* const* sql = pg::kMigrateTo5; *sql && status == pg::Status::ok; ++sql) {
            status = session_.run(*sql);
        }
        schema.now = pg::kSchemaVersion;
        return stepOf(status);
    });
    return schema;
}

std::vector<Listed> PostgresEngine::accounts(Walk*) {
    pg::Rows rows;
    ask(kAccountsQuery, {}, rows);
    return listedFrom(rows);
}

std::vector<Listed> PostgresEngine::listedFrom(const pg::Rows& rows) {
    std::vector<Listed> listed(static_cast<std::size_t>(rows.count()));
    for (int row = 0; row < rows.count(); ++row) {
        Listed& one = listed[static_cast<std::size_t>(row)];
        one.record.cardNum = rows.text(row, 0);
        one.record.password = rows.text(row, 1);
        one.record.balance = balanceOf(rows.text(row, 2));
        one.kept = rows.text(row, 3) == "t";
        one.tries = std::atoi(rows.text(row, 4).c_str());
    }
    return listed;
}

pg::Status PostgresEngine::openOperatorWrite(const std::string& id, WriteKind kind, const std::string& number,
                                             std::string& retiredTo, bool& fresh) {
    pg::Status status = session_.run("LOCK TABLE atm_accounts IN ROW EXCLUSIVE MODE");
    pg::Rows rows;
    if (status == pg::Status::ok) status = session_.run("SELECT folder FROM atm_retired LIMIT 1", {}, &rows);
    if (status != pg::Status::ok) return status;
    // Named as every program's refusal of a retired bank names it.
    retiredTo = rows.count() == 1 ? session_.serverName() + "\n" + rows.text(0, 0) : "";
    return retiredTo.empty() ? claimWrite(id, kind, number, fresh) : status;
}

Result PostgresEngine::mayOpenAccount(const std::string& number) {
    if (!possibleNumber(number)) return {Change::unfit, number};
    pg::Rows rows;
    ask(std::string("SELECT EXISTS (SELECT 1 FROM atm_accounts WHERE number = $1),"
                    " EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $1), COALESCE((") +
            kSameValueQuery + "), '')",
        {number, fileNames::valueOf(number)}, rows);
    if (rows.text(0, 0) == "t") return {Change::exists, number};
    if (rows.text(0, 1) == "t") return {Change::keptNumber, number};
    if (!fileNames::valueOf(number).empty() && !rows.text(0, 2).empty()) return {Change::sameValue, rows.text(0, 2)};
    return {};
}

Result PostgresEngine::mayChangePassword(const std::string& number) {
    if (!possibleNumber(number)) return {Change::unusable, number, accountFile::Problem::missing};
    pg::Rows rows;
    ask("SELECT 1 FROM atm_accounts WHERE number = $1", {number}, rows);
    if (rows.count() == 0) return {Change::unusable, number, accountFile::Problem::missing};
    return {};
}

Result PostgresEngine::mayRelease(const std::string& number) {
    if (!possibleNumber(number)) return {Change::unusable, number, accountFile::Problem::missing};
    pg::Rows rows;
    ask("SELECT EXISTS (SELECT 1 FROM atm_kept_cards WHERE number = $1),"
        " EXISTS (SELECT 1 FROM atm_accounts WHERE number = $1)",
        {number}, rows);
    if (rows.text(0, 0) == "t") return {};
    if (rows.text(0, 1) != "t") return {Change::unusable, number, accountFile::Problem::missing};
    return {Change::notKept, number};
}

Change PostgresEngine::add(const std::vector<Listed>& accounts, std::string& existing) {
    return insert(accounts, existing, false);
}

namespace {

// Where two of `accounts` have numbers of one value (fileNames::valueOf), the
// first's number in `existing`; otherwise, in `values` and `numbers`, the
// values and the numbers that have one as array literals (digits alone).
bool sameValueAmong(const std::vector<Listed>& accounts, std::string& existing, std::string& values,
                    std::string& numbers) {
    std::map<std::string, std::string> byValue;
    values = numbers = "{";
    for (const Listed& one : accounts) {
        const std::string value = fileNames::valueOf(one.record.cardNum);
        if (value.empty()) continue;
        const auto placed = byValue.emplace(value, one.record.cardNum);
        if (!placed.second) {
            existing = placed.first->second;
            return true;
        }
        if (values.size() > 1) {
            values += ',';
            numbers += ',';
        }
        values += value;
        numbers += one.record.cardNum;
    }
    values += '}';
    numbers += '}';
    return false;
}

}  // namespace

Change PostgresEngine::insert(const std::vector<Listed>& accounts, std::string& existing, bool oneOfEachValue) {
    Change change = Change::done;
    const std::string id = newPostingId();
    transact([&](bool) {
        change = Change::done;
        std::string retiredTo;
        bool fresh = true;
        const pg::Status claimed = openOperatorWrite(
            id, WriteKind::add, accounts.empty() ? "" : accounts.front().record.cardNum, retiredTo, fresh);
        if (claimed != pg::Status::ok) return stepOf(claimed);
        if (!retiredTo.empty()) {
            existing = retiredTo;
            change = Change::retired;
            return Step::abandon;
        }
        // Committed before its reply was lost: the accounts are in, once
        // that is durable.
        if (!fresh) return Step::confirm;
        // An import (the whole of it under one statement) makes no number of
        // the same value as another's, in the folder or the database; it
        // waits for the opens under way, and they for it.
        std::string values, numbers;
        if (!oneOfEachValue && sameValueAmong(accounts, existing, values, numbers)) {
            change = Change::sameValue;
            return Step::abandon;
        }
        if (!oneOfEachValue && values.size() > 2) {
            pg::Rows rows;
            pg::Status status = session_.run("SELECT pg_advisory_xact_lock(7405013, 0)", {});
            if (status != pg::Status::ok) return stepOf(status);
            status = session_.run(
                "SELECT number FROM atm_accounts WHERE number ~ '^[0-9]+$' AND NOT number = ANY($2::text[])"
                " AND COALESCE(NULLIF(ltrim(number, '0'), ''), '0') = ANY($1::text[]) ORDER BY number COLLATE \"C\" LIMIT 1",
                {values, numbers}, &rows);
            if (status != pg::Status::ok) return stepOf(status);
            if (rows.count() == 1) {
                existing = rows.text(0, 0);
                change = Change::sameValue;
                return Step::abandon;
            }
        }
        for (const Listed& one : accounts) {
            if (!possibleNumber(one.record.cardNum)) {
                existing = one.record.cardNum;
                change = Change::unfit;
                return Step::abandon;
            }
            const std::string password =
                isText(one.record.password) ? one.record.password : storedPassword::storedFormOf(one.record.password);
            pg::Rows rows;
            const std::string value = fileNames::valueOf(one.record.cardNum);
            if (oneOfEachValue && !value.empty()) {
                // Shared with other opens, after an import under way: its
                // accounts are seen once it commits.
                pg::Status status = session_.run("SELECT pg_advisory_xact_lock_shared(7405013, 0)", {});
                if (status == pg::Status::ok) {
                    status = session_.run("SELECT pg_advisory_xact_lock(7405012, hashtext($1))", {value});
                }
                // A statement of its own: it sees what committed while the
                // lock was waited for.
                if (status == pg::Status::ok) status = session_.run(kSameValueQuery, {one.record.cardNum, value}, &rows);
                if (status != pg::Status::ok) return stepOf(status);
                if (rows.count() == 1) {
                    existing = rows.text(0, 0);
                    change = Change::sameValue;
                    return Step::abandon;
                }
            }
            pg::Status status = session_.run(
                "INSERT INTO atm_accounts (number, password, balance) VALUES ($1, $2, $3::numeric)"
                " ON CONFLICT DO NOTHING RETURNING number",
                {one.record.cardNum, password, decimal::text(one.record.balance)}, &rows);
            if (status != pg::Status::ok) return stepOf(status);
            if (rows.count() == 0) {
                existing = one.record.cardNum;
                change = Change::exists;
                return Step::abandon;
            }
            if (one.kept) status = session_.run("INSERT INTO atm_kept_cards (number) VALUES ($1)", {one.record.cardNum});
            if (status == pg::Status::ok && one.tries > 0) {
                status = session_.run("INSERT INTO atm_tries (number, count) VALUES ($1, $2::integer)",
                                      {one.record.cardNum, std::to_string(one.tries)});
            }
            if (status != pg::Status::ok) return stepOf(status);
        }
        return stepOf(settleWrite(id, WriteOutcome::done));
    }, id);
    return change;
}

std::vector<accountFile::Record> PostgresEngine::barePasswords() {
    std::vector<accountFile::Record> bare;
    for (const Listed& one : accounts()) {
        if (!storedPassword::isStoredForm(one.record.password)) bare.push_back(one.record);
    }
    return bare;
}

Result PostgresEngine::openAccount(const accountFile::Record& record) {
    Listed one;
    one.record = record;
    std::string existing;
    const Change change = insert({one}, existing, true);
    return {change, change == Change::retired || change == Change::sameValue ? existing : record.cardNum};
}

Result PostgresEngine::operatorWrite(WriteKind kind, const std::string& number,
                                     const std::function<Step(const std::string& id, Change& change)>& body) {
    Change change = Change::done;
    std::string retiredTo;
    const std::string id = newPostingId();
    transact([&](bool) {
        bool fresh = true;
        const pg::Status status = openOperatorWrite(id, kind, number, retiredTo, fresh);
        if (status != pg::Status::ok) return stepOf(status);
        change = retiredTo.empty() ? Change::done : Change::retired;
        if (!retiredTo.empty()) return Step::abandon;
        // Committed before its reply was lost: done, once that is durable.
        if (!fresh) return Step::confirm;
        return body(id, change);
    }, id);
    if (change == Change::unusable) return {change, number, accountFile::Problem::missing};
    return {change, change == Change::retired ? retiredTo : number};
}

Result PostgresEngine::setPassword(const std::string& number, const std::string& stored, const std::string& expected) {
    return operatorWrite(WriteKind::password, number, [&](const std::string& id, Change& change) {
        pg::Rows rows;
        // A new password (no `expected`) starts the wrong tries afresh, in
        // the same statement; an upgrade of the same password leaves them
        // counting.
        pg::Status status = session_.run(
            "WITH changed AS (UPDATE atm_accounts SET password = $2 WHERE number = $1 AND ($3 = '' OR password = $3)"
            " RETURNING number),"
            " cleared AS (DELETE FROM atm_tries WHERE $3 = '' AND number IN (SELECT number FROM changed))"
            " SELECT number FROM changed",
            {number, stored, expected}, &rows);
        if (status != pg::Status::ok) return stepOf(status);
        if (rows.count() == 1) return stepOf(settleWrite(id, WriteOutcome::done));
        status = session_.run("SELECT 1 FROM atm_accounts WHERE number = $1", {number}, &rows);
        if (status != pg::Status::ok) return stepOf(status);
        change = rows.count() == 0 && expected.empty() ? Change::unusable : Change::differs;
        return Step::abandon;
    });
}

Result PostgresEngine::release(const std::string& number) {
    return operatorWrite(WriteKind::release, number, [&](const std::string& id, Change& change) {
        pg::Rows rows;
        pg::Status status =
            session_.run("DELETE FROM atm_kept_cards WHERE number = $1 RETURNING number", {number}, &rows);
        if (status != pg::Status::ok) return stepOf(status);
        change = rows.count() == 1 ? Change::done : Change::notKept;
        if (change != Change::done) return Step::abandon;
        status = session_.run("DELETE FROM atm_tries WHERE number = $1", {number});
        return stepOf(status == pg::Status::ok ? settleWrite(id, WriteOutcome::done) : status);
    });
}

std::vector<JournalLine> PostgresEngine::history(const std::string& number) {
    pg::Rows rows;
    ask("SELECT to_char(at, 'YYYY-MM-DD HH24:MI:SS'), machine, kind, account, COALESCE(counterparty, ''),"
        " amount::text, balance::text, COALESCE(counter_balance::text, ''), posting"
        " FROM atm_journal WHERE account = $1 OR counterparty = $1 ORDER BY seq",
        {number}, rows);
    std::vector<JournalLine> lines;
    for (int row = 0; row < rows.count(); ++row) {
        const bool incoming = rows.text(row, 3) != number;
        JournalLine line;
        line.time = rows.text(row, 0);
        line.machine = rows.text(row, 1);
        line.kind = rows.text(row, 2);
        PostingKind kind;
        if (fromStored(line.kind, kind) && kind == PostingKind::transfer) {
            line.kind = incoming ? "transfer in" : "transfer out";
        }
        line.counterparty = incoming ? rows.text(row, 3) : rows.text(row, 4);
        line.amount = rows.text(row, 5);
        line.balance = incoming ? rows.text(row, 7) : rows.text(row, 6);
        line.posting = rows.text(row, 8);
        lines.push_back(line);
    }
    return lines;
}

bool PostgresEngine::server(ServerView& view) { return pg::replication(session_, view); }

std::vector<Unresolved> PostgresEngine::unresolved() {
    pg::Rows rows;
    // A record held by a transaction is being removed by its machine's next
    // posting (that machine had the answer): skipped. The lock taken to tell
    // is the weakest, which only a removal conflicts with: another operator's
    // check or a machine's start, reading the records at the same moment,
    // takes it too and hides none from this one. A role that may only read
    // cannot tell (locking a row is a write's privilege): it sees those too.
    ask("SELECT has_table_privilege('atm_doubts', 'UPDATE')", {}, rows);
    const bool skipHeld = rows.text(0, 0) == "t";
    ask(std::string("SELECT d.posting, to_char(d.at, 'YYYY-MM-DD HH24:MI:SS'), d.machine, d.kind, d.account,"
                    " COALESCE(d.counterparty, ''), d.amount::text,"
                    " EXISTS (SELECT 1 FROM atm_journal j WHERE j.posting = d.posting)"
                    " FROM atm_doubts d WHERE d.looked IS NULL"
                    " AND (d.working_until IS NULL OR d.working_until < now()) ORDER BY d.at, d.posting") +
            (skipHeld ? " FOR KEY SHARE OF d SKIP LOCKED" : ""),
        {}, rows);
    std::vector<Unresolved> found;
    for (int row = 0; row < rows.count(); ++row) {
        Unresolved one;
        one.posting = rows.text(row, 0);
        one.time = rows.text(row, 1);
        one.machine = rows.text(row, 2);
        one.kind = rows.text(row, 3);
        one.account = rows.text(row, 4);
        one.counterparty = rows.text(row, 5);
        one.amount = rows.text(row, 6);
        one.posted = rows.text(row, 7) == "t";
        found.push_back(one);
    }
    return found;
}

bool PostgresEngine::retire(const std::string& folder, std::vector<Listed>& accounts) {
    const std::string id = newPostingId();
    bool retired = false;
    transact([&](bool) {
        // Every write on its way (it holds the accounts' table) is waited
        // for, and every later one waits for this: it then finds the bank
        // retired. Once queued, the lock keeps its place for longer than a
        // posting's: given up after 5 s, it would go behind the postings
        // queued meanwhile, again and again while machines post (within the
        // bound on a reply, 20 s).
        pg::Status status = session_.run("SELECT set_config('lock_timeout', '15s', true)");
        if (status == pg::Status::ok) status = session_.run("LOCK TABLE atm_accounts IN EXCLUSIVE MODE");
        bool fresh = true;
        if (status == pg::Status::ok) status = claimWrite(id, WriteKind::retire, "", fresh);
        pg::Rows rows;
        if (status == pg::Status::ok && fresh) {
            status = session_.run("INSERT INTO atm_retired (folder) SELECT $1 WHERE NOT EXISTS (SELECT 1 FROM atm_retired)"
                                  " RETURNING folder",
                                  {folder}, &rows);
            if (status == pg::Status::ok && rows.count() == 0) {
                retired = false;
                return Step::abandon;
            }
        }
        // Retired before a lost reply, or now: nothing changes any more.
        if (status == pg::Status::ok) status = session_.run(kAccountsQuery, {}, &rows);
        if (status != pg::Status::ok) return stepOf(status);
        accounts = listedFrom(rows);
        retired = true;
        return fresh ? stepOf(settleWrite(id, WriteOutcome::done)) : Step::confirm;
    }, id);
    return retired;
}

void PostgresEngine::unretire() {
    pg::Rows rows;
    ask("DELETE FROM atm_retired", {}, rows);
}

bool PostgresEngine::resolve(const std::string& posting) {
    if (!isText(posting)) return false;
    pg::Rows rows;
    // Sent again after a lost reply, it finds the mark it made.
    ask("UPDATE atm_doubts SET looked = COALESCE(looked, now()) WHERE posting = $1 RETURNING posting", {posting}, rows);
    return rows.count() == 1;
}

void PostgresEngine::check(const std::function<void(const Finding&)>& found, Walk*) {
    using Kind = Finding::Kind;
    // The server, and every risk to confirmed postings it holds: no
    // synchronous standby (or commits that do not wait for one), a standby
    // far behind, one whose state the bank's role may not see.
    ServerView view;
    const bool asked = server(view);
    found({Kind::server, view.server});
    if (!asked) {
        found({Kind::serverUnknown, view.server});
    } else {
        bool synchronous = false;
        for (const Standby& one : view.standbys) synchronous = synchronous || one.synchronous;
        if (!synchronous || !view.waitsForStandby) found({Kind::noSyncStandby, view.server});
        for (const Standby& one : view.standbys) {
            if (!one.visible) {
                found({Kind::standbyHidden, one.name});
            } else if (one.lagging && one.behindBytes < 0) {
                found({Kind::standbyNotStreaming, one.name});
            } else if (one.lagging) {
                found({Kind::standbyBehind, one.name, one.behindBytes});
            }
        }
    }
    for (const Listed& one : accounts()) {
        if (!storedPassword::isStoredForm(one.record.password)) found({Kind::barePassword, one.record.cardNum});
    }
    const std::vector<Unresolved> postings = unresolved();
    for (const Unresolved& one : postings) {
        Finding finding{Kind::unresolved, one.posting};
        finding.posting = one;
        found(finding);
    }
    if (!postings.empty()) found({Kind::unresolvedHint, ""});
}

}  // namespace bank
