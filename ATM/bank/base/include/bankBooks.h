// The operator's view of a bank kept by a database: its accounts, kept cards
// and journal, each call one transaction.
#pragma once

#include <string>
#include <vector>

#include "accountFile.h"

namespace bank {

// An account with its card's state.
struct Listed {
    accountFile::Record record;  // the password as stored (a stored form or a bare one)
    bool kept = false;
    int tries = 0;  // wrong password tries in a row
};

// One posting on an account, as the journal holds it.
struct JournalLine {
    std::string posting;       // the posting's id
    std::string time;          // the server's time of the commit, to the second
    std::string machine;       // host and process of the machine that posted
    std::string kind;          // "deposit", "withdraw", "transfer out", "transfer in"
    std::string counterparty;  // the other account of a transfer, else empty
    std::string amount;        // plain decimal text
    std::string balance;       // the account's balance after it
};

// A posting whose machine never learned whether it went through (the reply
// to its COMMIT was lost and the server did not come back, or the machine
// died waiting), not yet looked at by the operator.
struct Unresolved {
    std::string posting;       // the posting's id
    std::string time;          // when the machine sent it, to the second
    std::string machine;       // host and process of the machine
    std::string kind;          // "deposit", "withdraw", "transfer"
    std::string account;       // the machine's card
    std::string counterparty;  // the target of a transfer, else empty
    std::string amount;        // plain decimal text
    bool posted = false;       // whether the journal holds it
};

// What became of a change.
enum class Change {
    done,
    exists,   // an account of that number is already there
    missing,  // no account of that number
    differs,  // the account changed meanwhile (its password is not the one expected)
    notKept,  // the card is not kept
    unfit,    // the database cannot hold that number (not UTF-8 text)
};

// A standby of the bank's server, as the primary sees it.
struct Standby {
    std::string name;           // its application_name
    bool visible = true;        // false when the bank's role may not see its state (no pg_monitor)
    bool synchronous = false;   // streaming, and a commit waits for it
    bool lagging = false;       // its replay is far behind the primary
    long long behindBytes = -1; // how far, in bytes of WAL; -1 unknown
};

// The server the bank is on and how safe a confirmed posting is there.
struct ServerView {
    std::string server;            // "host=… port=… dbname=…" of the live connection
    bool standby = false;          // the server is in recovery
    bool waitsForStandby = false;  // synchronous_commit makes a commit wait for a synchronous standby
    std::vector<Standby> standbys;
};

// What `init` found and left.
struct Schema {
    int before = 0;      // the version found (0: no bank yet)
    int now = 0;         // the version the database holds afterwards
    bool newer = false;  // `before` is newer than this program knows: nothing was changed
};

class Books {
public:
    virtual ~Books() = default;

    // The database's server and name ("host=… port=… dbname=…"), never its
    // password.
    virtual std::string where() const = 0;

    // Creates the bank's tables when missing, or migrates an older version in
    // place, in one transaction; refuses a newer version.
    virtual Schema init() = 0;
    // Every account, sorted by number, as one snapshot.
    virtual std::vector<Listed> accounts() = 0;
    // Adds every account or none: Change::exists or Change::unfit (and the
    // number in `existing`) when one of them is already there or cannot be
    // held. A bare password that is not UTF-8 text is added in stored form.
    virtual Change add(const std::vector<Listed>& accounts, std::string& existing) = 0;
    // Replaces the stored password of `number`; when `expected` is not empty,
    // only if the password stands as `expected` (the same password in a new
    // form: its wrong tries go on counting). A new password, with `expected`
    // empty, starts the wrong tries afresh.
    virtual Change setPassword(const std::string& number, const std::string& stored, const std::string& expected) = 0;
    // Gives the kept card of `number` back and clears its tries.
    virtual Change release(const std::string& number) = 0;
    // The postings on `number`, oldest first.
    virtual std::vector<JournalLine> history(const std::string& number) = 0;
    // The server and its standbys; false when it could not be asked.
    virtual bool server(ServerView& view) = 0;
    // The unresolved postings, oldest first (a posting still on its way is
    // not one).
    virtual std::vector<Unresolved> unresolved() = 0;
    // Marks the unresolved posting `posting` as looked at: it is no longer
    // reported. False when there is no such unresolved posting.
    virtual bool resolve(const std::string& posting) = 0;
    // Retires the bank in favour of the folder `folder`, and gives every
    // account (as accounts() does) in `accounts`, in one transaction that
    // waits for every write on its way: from then on every program refuses
    // the database, naming `folder`. False when it was retired already.
    virtual bool retire(const std::string& folder, std::vector<Listed>& accounts) = 0;
    // Takes the retirement back (the folder could not be written).
    virtual void unretire() = 0;
};

}  // namespace bank
