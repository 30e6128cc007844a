// The commands of atm_admin that only a bank kept by a database has
// (ATM_BANK names one): its tables, its journal, and moving a bank between a
// folder and the database. Each answers its exit status (0 done, 1 refused) and says
// what it did or why not; a refused command changes nothing.
#pragma once

#include <string>

#include "adminTable.h"
#include "bankBooks.h"

namespace adminDatabase {

// Creates the bank's tables when missing; says the schema version.
int init(bank::JournalBooks& books);
// Marks the unresolved posting `posting` as looked at.
int resolve(bank::JournalBooks& books, const std::string& posting);
// Every account of the folder bank `folder` (its kept cards and tries too)
// into the database, or none: a number already there, or a file that does
// not read as an account, refuses the whole import. Under the folder's bank
// lock, which completes a transfer a dead machine left, it marks the folder
// as moved (no machine serves it afterwards), and names what it does not
// carry: transfer records set aside, marks without their account.
int importFolder(bank::JournalBooks& books, bank::FolderMoves& moves, const std::string& folder);
// A new folder bank `folder` (missing or empty) of every account, kept card
// and try count, from one snapshot, marked as moved into the database. With
// `retire`, the database is retired instead, in the transaction of the
// snapshot: from then on every program refuses it, naming `folder`, which
// carries no mark and is the bank (the retirement is taken back when the
// folder cannot be written).
int exportFolder(bank::JournalBooks& books, bank::FolderMoves& moves, const std::string& folder, bool retire);
// The postings on `number`, oldest first.
int history(bank::JournalBooks& books, const std::string& number, adminTable::Form form);

}  // namespace adminDatabase
