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

}  // namespace pg
