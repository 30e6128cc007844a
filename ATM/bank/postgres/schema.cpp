// Accounts with an exact numeric balance, kept cards, password tries in a
// row, and the journal of postings. A posting's id is made by the machine
// before it sends the posting, so that after a lost COMMIT reply the machine
// can ask whether that very posting committed.
#include "schema.h"

namespace pg {

const char* const kCreateSchema[] = {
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
    "INSERT INTO atm_schema (version) VALUES (1) ON CONFLICT DO NOTHING",
    nullptr,
};

}  // namespace pg
