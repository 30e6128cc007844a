// The operator's view of a bank: its accounts and kept cards on every engine
// (Books), and a database's journal and server (JournalBooks).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
    exists,       // an account of that number is already there
    sameValue,    // an account whose number has the same value (fileNames::valueOf:
                  // they differ only in leading zeros) is there: Result::named is its number
    keptNumber,   // no account, but the number's card is still kept
    unusable,     // an account that cannot be used (Result::problem says why)
    differs,      // the account changed meanwhile (its password is not the one expected)
    notKept,      // the card is not kept
    notRemovable, // the card's kept mark is not a file the bank can remove
    unfit,        // the database cannot hold that number (not UTF-8 text)
    writeFailed,  // Result::named could not be written; the account stays as it was
    retired,      // the bank was exported and retired meanwhile: Result::named names the
                  // server and, on a line of its own, the folder it went to
};

// A change's outcome and what the operator is told it concerns: the number,
// or the engine's own file where it keeps one.
struct Result {
    Result() = default;
    Result(Change change, std::string named, accountFile::Problem problem = accountFile::Problem::none)
        : change(change), named(std::move(named)), problem(problem) {}

    Change change = Change::done;
    std::string named;
    accountFile::Problem problem = accountFile::Problem::none;  // Change::unusable: why
};

// One thing `check` finds: a problem, or a line that helps read them.
struct Finding {
    enum class Kind {
        // Not problems.
        server,          // the server checked
        unresolvedHint,  // after the unresolved postings: how to mark them
        // Problems a folder can hold, each of the file `named`.
        unfinishedExport,  // an export never finished: nothing else was looked at
        movedBank,         // the bank moved into the database `says`: nothing else was looked at
        unusableFile,      // a bank file the machines cannot use
        lockHeld,          // the bank lock, held by `count` (0: unknown) for the long wait
        tryHeld,           // a try's slot, held as long
        leftoverIntent,    // a transfer record no lock has completed
        setAsideIntent,    // a transfer record set aside, not replayed: whole, but the
                           // account files have changed since it was written
        damagedIntent,     // a transfer record set aside that does not read as a whole
                           // record (torn, changed, too large, of a version no machine replays)
        staleTemporary,    // a temporary file a dead writer left
        orphanMark,        // a kept mark without its account
        orphanTries,       // a count of tries without its account
        notAccount,        // a file named as an account that does not read as one (`problem`)
        negativeBalance,   // an account below zero
        // Either engine: an account (its file, or its number) with a bare password.
        barePassword,
        // Problems a database can hold.
        serverUnknown,        // the server `named` could not be asked
        noSyncStandby,        // no synchronous standby, or commits that do not wait for one
        standbyHidden,        // the standby `named`, whose state the bank's role may not see
        standbyNotStreaming,  // ... that does not stream
        standbyBehind,        // ... `count` bytes of WAL behind
        unresolved,           // the posting `posting`, whose machine never learned its fate
    };
    Finding(Kind kind, std::string named, long long count = 0) : kind(kind), named(std::move(named)), count(count) {}

    Kind kind;
    std::string named;
    long long count = 0;
    std::string says;  // what the file says, as it was read
    accountFile::Problem problem = accountFile::Problem::none;
    Unresolved posting;
};

// Watches a walk over the whole bank (the operator's progress line).
class Walk {
public:
    virtual ~Walk() = default;
    // `total` items are to come.
    virtual void start(std::size_t total) = 0;
    // One more done.
    virtual void step() = 0;
};

// Holds what a run of changes needs held for its length (Books::hold()).
class Hold {
public:
    virtual ~Hold() = default;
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

class JournalBooks;
class FolderMoves;

// The operator's books of an engine. Each command's refusal names the number,
// or the engine's own file where it keeps one; "may" calls are asked before
// the operator types a password, and their change is asked again when it is
// made.
class Books {
public:
    virtual ~Books() = default;

    // Every account, in the order of its storage (numbers in C order, the
    // folder: by file name), as one snapshot; the folder leaves out files
    // that do not read as an account, and gives no counts of tries.
    // `walk`, when given, watches the walk.
    virtual std::vector<Listed> accounts(Walk* walk) = 0;
    // Every account with a bare password, as it stands (the folder reads them
    // without its lock: each is read again when it is changed).
    virtual std::vector<accountFile::Record> barePasswords() = 0;
    // Holds the whole bank while the value lives: a run of changes made
    // meanwhile is one (the folder: its lock, which a change shares; the
    // database: nothing, each change is a transaction of its own). May be empty.
    virtual std::unique_ptr<Hold> hold() = 0;

    // Whether `number` may be opened: Change::exists, Change::keptNumber,
    // Change::sameValue. Every engine answers each the same way, before the
    // operator types a password.
    virtual Result mayOpenAccount(const std::string& number) = 0;
    // Opens the account `record` (its password in stored form), its tries
    // afresh: Change::exists, Change::keptNumber, Change::sameValue (asked
    // again, as it is made, against an account opened meanwhile),
    // Change::unfit, Change::writeFailed.
    virtual Result openAccount(const accountFile::Record& record) = 0;
    // Whether the password of `number` may be changed: Change::unusable
    // (Problem::missing: no account of that number).
    virtual Result mayChangePassword(const std::string& number) = 0;
    // Replaces the stored password of `number`; when `expected` is not empty,
    // only if the password stands as `expected` (the same password in a new
    // form: its wrong tries go on counting; Change::differs otherwise). A new
    // password, with `expected` empty, starts the wrong tries afresh.
    // Change::unusable (Problem::missing: the account has gone),
    // Change::writeFailed.
    virtual Result setPassword(const std::string& number, const std::string& stored, const std::string& expected) = 0;
    // Whether a kept card of `number` may be released: Change::unusable (no
    // account), Change::notKept.
    virtual Result mayRelease(const std::string& number) = 0;
    // Gives the kept card of `number` back and clears its tries:
    // Change::notKept, Change::notRemovable, Change::writeFailed.
    virtual Result release(const std::string& number) = 0;
    // Tells `found` every finding of the bank, in order; `walk`, when
    // given, watches the walk. Changes nothing.
    virtual void check(const std::function<void(const Finding&)>& found, Walk* walk) = 0;

    // The database's own books, or null.
    virtual JournalBooks* journal() { return nullptr; }
    // The moves of a bank kept as a folder (import, export), or null.
    virtual FolderMoves* moves() { return nullptr; }
};

// What became of an export's writing.
enum class Exported {
    done,
    unfit,   // `named` is the number of an account its file would not hold
             // as it is (too long for the 4 KiB a machine reads, a balance
             // the file's six digits would change, a number that names no
             // file); nothing was written
    failed,  // `named` is the file that could not be written; the folder
             // stays marked unfinished
};

// What an import leaves in the folder it moves, told as it is found.
enum class NotCarried {
    record,  // a transfer record set aside
    mark,    // a kept mark or a count of tries without its account
};

// A bank kept as a folder of files, as `import` reads it into a database and
// `export` writes it out of one. Each call works in the current folder.
class FolderMoves {
public:
    virtual ~FolderMoves() = default;

    // Whether the folder holds an account file at all. Asked before anything
    // is held, so that a folder without one gets no lock file.
    virtual bool hasAccounts() = 0;
    // Holds the whole folder while the value lives (its bank lock, which
    // first completes a transfer a dead machine left and refuses a folder
    // already moved).
    virtual std::unique_ptr<Hold> holdFolder() = 0;
    // Under holdFolder(): every account of the folder, in the order of its
    // file names, with its kept mark and count of tries, into `accounts`;
    // `walk` watches (one step an account file), and `notCarried` hears each
    // file the import leaves behind, as it is found. False, with `named` the
    // file, when a file named as an account does not read as one.
    virtual bool gather(std::vector<Listed>& accounts, std::string& named, Walk& walk,
                        const std::function<void(NotCarried, const std::string& name)>& notCarried) = 0;
    // Under holdFolder(): marks the folder as a bank moved into the database
    // `where` (fileNames::kMoved), which no machine serves; false when the
    // mark could not be written.
    virtual bool markMoved(const std::string& where) = 0;
    // Takes that mark back: the accounts did not go in.
    virtual void unmarkMoved() = 0;
    // Writes `accounts` (with their kept marks and counts of tries) into the
    // folder, which is new and empty: first the mark of an unfinished export
    // (fileNames::kExportUnfinished), made durable; then each file, written
    // and closed; then one flush of the whole file system; then each file is
    // read back and compared; then the mark goes. The folder also gets the
    // mark of a bank moved elsewhere, naming `bankIn`, where the accounts
    // still are: machines refuse it as they refuse a folder an import moved,
    // until the operator removes that mark once no machine uses `bankIn` any
    // more; an empty `bankIn` (a bank retired in favour of the folder) gives
    // no such mark. `accountWritten`, when given, is called as each
    // account's files are written.
    virtual Exported write(const std::vector<Listed>& accounts, const std::string& bankIn, std::string& named,
                           const std::function<void()>& accountWritten) = 0;
    // Whether a folder that write() left serves already: its unfinished mark
    // is gone and the first of `accounts` has its file (only the flush of the
    // mark's removal failed).
    virtual bool serves(const std::vector<Listed>& accounts) = 0;
};

// The operator's view of a bank kept by a database: its journal, its server,
// moving accounts between it and a folder. Each call one transaction.
class JournalBooks : public Books {
public:
    // The database as ATM_BANK takes it (databaseUri: "postgresql:///atm"),
    // never its password.
    virtual std::string where() const = 0;

    // Creates the bank's tables when missing, or migrates an older version in
    // place, in one transaction; refuses a newer version.
    virtual Schema init() = 0;
    // Every account, sorted by number, as one snapshot.
    std::vector<Listed> accounts() { return accounts(nullptr); }
    using Books::accounts;
    // Adds every account or none: Change::exists or Change::unfit (and the
    // number in `existing`) when one of them is already there or cannot be
    // held. A bare password that is not UTF-8 text is added in stored form.
    virtual Change add(const std::vector<Listed>& accounts, std::string& existing) = 0;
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

    JournalBooks* journal() override { return this; }
};

}  // namespace bank
