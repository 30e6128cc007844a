// Accounts with an exact numeric balance, kept cards, password tries in a
// row, and the journal of postings. A posting's id is made by the machine
// before it sends the posting, so that after a lost COMMIT reply the machine
// can ask whether that very posting committed.
//
// Version 2 adds the ids of every other write (a try's verdict, an account
// opened or imported, a password set, a card released), each recorded in the
// write's own transaction, and the checks of a password in flight as rows with
// a holder and an expiry, so that no state lives in a server session beyond
// one transaction (a connection pooler may hand the session to another
// machine between two transactions).
//
// Version 3 adds the postings in doubt: each posting is recorded in its own
// transaction, and the record removed once the machine has shown its answer.
// A record left behind is a posting whose machine never showed whether it
// went through (its server did not come back, it was killed); it stays until
// the operator has looked at it (`looked`). (An earlier release recorded a
// posting in a transaction before it: such a record may name a posting that
// never committed.) A row in
// atm_retired retires the bank: it was exported to that folder, which is the
// bank from then on, and no program uses the database any more.
//
// Version 4 adds the posting's two statements as functions: the server keeps
// the plans of a function's statements for the rest of its session, where a
// statement sent as text is parsed and planned anew each time (named prepared
// statements would be state in the server session, which a pooler hands on).
// A function's statements run as the statements sent before did, each with
// its own snapshot taken once its locks are granted.
//
// Version 5 gives each record in doubt the moment until which its machine
// may still be working on it (`working_until`: the posting's start plus the
// machine's whole wait for a server and its replies): a record of a posting
// whose answer is on its way, or shown and not yet removed, is no doubt
// before then. A record without it (an earlier release's) is one at once.
#include "schema.h"

namespace pg {

const char* const kCreateVersion1[] = {
    "CREATE TABLE IF NOT EXISTS atm_schema (version integer PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS atm_accounts ("
    " number text PRIMARY KEY,"
    " password text NOT NULL,"
    " balance numeric NOT NULL)",
    "CREATE TABLE IF NOT EXISTS atm_kept_cards (number text PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS atm_tries (number text PRIMARY KEY, count integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS atm_journal ("
    " posting text PRIMARY KEY,"
    " seq bigserial NOT NULL,"
    " at timestamptz NOT NULL DEFAULT now(),"
    " machine text NOT NULL,"
    " kind text NOT NULL,"
    " account text NOT NULL,"
    " counterparty text,"
    " amount numeric NOT NULL,"
    " balance numeric NOT NULL,"
    " counter_balance numeric)",
    "CREATE INDEX IF NOT EXISTS atm_journal_account ON atm_journal (account)",
    "CREATE INDEX IF NOT EXISTS atm_journal_counterparty ON atm_journal (counterparty)",
    nullptr,
};

const char* const kMigrateTo2[] = {
    "CREATE TABLE IF NOT EXISTS atm_writes ("
    " id text PRIMARY KEY,"
    " at timestamptz NOT NULL DEFAULT now(),"
    " machine text NOT NULL,"
    " kind text NOT NULL,"
    " number text NOT NULL,"
    " outcome text)",
    "CREATE TABLE IF NOT EXISTS atm_try_slots ("
    " number text NOT NULL,"
    " slot integer NOT NULL,"
    " holder text NOT NULL,"
    " expires timestamptz NOT NULL,"
    " PRIMARY KEY (number, slot))",
    "DELETE FROM atm_schema",
    "INSERT INTO atm_schema (version) VALUES (2)",
    nullptr,
};

const char* const kMigrateTo3[] = {
    "CREATE TABLE IF NOT EXISTS atm_doubts ("
    " posting text PRIMARY KEY,"
    " run text NOT NULL,"
    " at timestamptz NOT NULL DEFAULT now(),"
    " machine text NOT NULL,"
    " kind text NOT NULL,"
    " account text NOT NULL,"
    " counterparty text,"
    " amount numeric NOT NULL,"
    " looked timestamptz)",
    "CREATE INDEX IF NOT EXISTS atm_doubts_run ON atm_doubts (run)",
    "CREATE TABLE IF NOT EXISTS atm_retired (folder text NOT NULL, at timestamptz NOT NULL DEFAULT now())",
    "DELETE FROM atm_schema",
    "INSERT INTO atm_schema (version) VALUES (3)",
    nullptr,
};

// Locks the posting's accounts (one, or two for a transfer) in number order,
// after the transaction's lock and idle timeouts are set (passed by the
// machine, which owns them), and answers them with the folder of a retired
// bank: read once the accounts' table lock is ours, which retiring the bank
// takes exclusively.
const char* const kMigrateTo4[] = {
    "CREATE OR REPLACE FUNCTION atm_lock_accounts(first_number text, second_number text, lock_wait text,"
    " idle_wait text)"
    " RETURNS TABLE (locked_number text, locked_password text, locked_balance text, retired_to text)"
    " LANGUAGE plpgsql AS $body$"
    " BEGIN"
    "  PERFORM set_config('lock_timeout', lock_wait, true),"
    "   set_config('idle_in_transaction_session_timeout', idle_wait, true);"
    "  RETURN QUERY SELECT a.number, a.password, a.balance::text, (SELECT r.folder FROM atm_retired r LIMIT 1)"
    "   FROM atm_accounts a WHERE a.number IN (first_number, second_number)"
    "   ORDER BY a.number COLLATE \"C\" FOR UPDATE OF a;"
    " END $body$",
    // Posts one posting on new balances the machine has decided: the
    // account's (and the counterparty's of a transfer, NULL otherwise), its
    // journal line, and its record in doubt; the records of the machine's
    // postings whose answers it has shown go with it. With the accounts
    // locked and read by the machine before, `expected_balance` is NULL;
    // otherwise the account's row is locked here (waiting `lock_wait` at
    // most) and the posting made only while it holds `expected_balance` and
    // the bank is not retired (read once the accounts' table lock is ours).
    // Answers whether it posted: when not, nothing was written.
    "CREATE OR REPLACE FUNCTION atm_post(posting_id text, run_id text, answered text[], machine_name text,"
    " posting_kind text, account_number text, new_balance numeric, posting_amount numeric,"
    " counterparty_number text, counter_new_balance numeric, expected_balance numeric, lock_wait text)"
    " RETURNS boolean LANGUAGE plpgsql AS $body$"
    " BEGIN"
    "  IF expected_balance IS NULL THEN"
    "   UPDATE atm_accounts SET balance = CASE number WHEN account_number THEN new_balance"
    "    ELSE counter_new_balance END"
    "    WHERE number IN (account_number, counterparty_number);"
    "  ELSE"
    "   PERFORM set_config('lock_timeout', lock_wait, true);"
    "   UPDATE atm_accounts SET balance = new_balance"
    "    WHERE number = account_number AND balance = expected_balance"
    "    AND NOT EXISTS (SELECT 1 FROM atm_retired);"
    "  END IF;"
    "  IF NOT FOUND THEN"
    "   RETURN false;"
    "  END IF;"
    "  DELETE FROM atm_doubts WHERE posting = ANY (answered);"
    "  INSERT INTO atm_doubts (posting, run, machine, kind, account, counterparty, amount)"
    "   VALUES (posting_id, run_id, machine_name, posting_kind, account_number, counterparty_number, posting_amount);"
    "  INSERT INTO atm_journal (posting, machine, kind, account, amount, balance, counterparty, counter_balance)"
    "   VALUES (posting_id, machine_name, posting_kind, account_number, posting_amount, new_balance,"
    "    counterparty_number, counter_new_balance);"
    "  RETURN true;"
    " END $body$",
    // Each posting writes fewer index entries: nothing looks records in doubt
    // up by their run, and the journal's counterparty is looked up only by a
    // value, never as NULL (a deposit's or a withdrawal's).
    "DROP INDEX IF EXISTS atm_doubts_run",
    "DROP INDEX IF EXISTS atm_journal_counterparty",
    "CREATE INDEX IF NOT EXISTS atm_journal_counterparty_set ON atm_journal (counterparty)"
    " WHERE counterparty IS NOT NULL",
    "DELETE FROM atm_schema",
    "INSERT INTO atm_schema (version) VALUES (4)",
    nullptr,
};

// The posting function of version 4 with the record's moment: the same
// work per posting, and `doubt_wait` seconds from the transaction's start in
// the record in doubt.
const char* const kMigrateTo5[] = {
    "ALTER TABLE atm_doubts ADD COLUMN IF NOT EXISTS working_until timestamptz",
    "DROP FUNCTION IF EXISTS atm_post(text, text, text[], text, text, text, numeric, numeric, text, numeric, numeric,"
    " text)",
    "CREATE OR REPLACE FUNCTION atm_post(posting_id text, run_id text, answered text[], machine_name text,"
    " posting_kind text, account_number text, new_balance numeric, posting_amount numeric,"
    " counterparty_number text, counter_new_balance numeric, expected_balance numeric, lock_wait text,"
    " doubt_wait integer)"
    " RETURNS boolean LANGUAGE plpgsql AS $body$"
    " BEGIN"
    "  IF expected_balance IS NULL THEN"
    "   UPDATE atm_accounts SET balance = CASE number WHEN account_number THEN new_balance"
    "    ELSE counter_new_balance END"
    "    WHERE number IN (account_number, counterparty_number);"
    "  ELSE"
    "   PERFORM set_config('lock_timeout', lock_wait, true);"
    "   UPDATE atm_accounts SET balance = new_balance"
    "    WHERE number = account_number AND balance = expected_balance"
    "    AND NOT EXISTS (SELECT 1 FROM atm_retired);"
    "  END IF;"
    "  IF NOT FOUND THEN"
    "   RETURN false;"
    "  END IF;"
    "  DELETE FROM atm_doubts WHERE posting = ANY (answered);"
    "  INSERT INTO atm_doubts (posting, run, machine, kind, account, counterparty, amount, working_until)"
    "   VALUES (posting_id, run_id, machine_name, posting_kind, account_number, counterparty_number, posting_amount,"
    "    now() + make_interval(secs => doubt_wait));"
    "  INSERT INTO atm_journal (posting, machine, kind, account, amount, balance, counterparty, counter_balance)"
    "   VALUES (posting_id, machine_name, posting_kind, account_number, posting_amount, new_balance,"
    "    counterparty_number, counter_new_balance);"
    "  RETURN true;"
    " END $body$",
    "DELETE FROM atm_schema",
    "INSERT INTO atm_schema (version) VALUES (5)",
    nullptr,
};

}  // namespace pg
