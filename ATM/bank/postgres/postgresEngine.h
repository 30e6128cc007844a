// The database engine: the bank's accounts, kept cards, password tries and
// journal in PostgreSQL tables. Every posting is one transaction that locks
// its accounts in number order and is confirmed only once COMMIT returned; a
// posting whose COMMIT reply is lost is looked up by its own id after
// reconnecting, so it is confirmed exactly when it committed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bankBooks.h"
#include "bankEngine.h"
#include "session.h"
#include "storedNames.h"
#include "tryRule.h"

namespace bank {

// Opens the engine at `address`, connected and ready (with the bank's tables
// unless `bare`), as EngineEntry::open does: the module's entry
// (moduleEntry.cpp) hands it to the programs.
std::unique_ptr<Engine> openPostgres(const std::string& address, bool bare);

class PostgresEngine : public Engine, public JournalBooks {
public:
    explicit PostgresEngine(const std::string& address);
    // Connects, and unless `bare` checks that the bank's tables are there:
    // the process ends with a message and status 1 otherwise.
    void open(bool bare);

    std::string name() const override;
    CardState openCard(const std::string& cardNum) override;
    Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into) override;
    // The store of one try on the card `cardNum` (tryRule.h): its count, its
    // kept mark and the checks in flight in the database's tables, decided in
    // one transaction holding the account's row lock; the try's id names its
    // slot and its verdict's write (atm_writes).
    std::unique_ptr<TryStore> tryStore(const std::string& cardNum);
    bool accountExists(const std::string& cardNum) override;
    Outcome deposit(accountFile::Record& current, const decimal::Number& amount) override;
    Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) override;
    Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) override;
    PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword) override;
    void refresh(accountFile::Record& current) override;
    void returnCard(accountFile::Record& current) override;
    void idle() override;
    Books* books() override { return this; }

    std::string where() const override { return session_.uri(); }
    Schema init() override;
    std::vector<Listed> accounts(Walk* walk) override;
    using JournalBooks::accounts;
    std::vector<accountFile::Record> barePasswords() override;
    std::unique_ptr<Hold> hold() override { return nullptr; }
    // Asked before the passwords, as the folder asks, and again by the change.
    Result mayOpenAccount(const std::string& number) override;
    Result openAccount(const accountFile::Record& record) override;
    Result mayChangePassword(const std::string& number) override;
    Result setPassword(const std::string& number, const std::string& stored, const std::string& expected) override;
    Result mayRelease(const std::string& number) override;
    Result release(const std::string& number) override;
    // The server and its standbys, bare passwords, unresolved postings.
    void check(const std::function<void(const Finding&)>& found, Walk* walk) override;
    Change add(const std::vector<Listed>& accounts, std::string& existing) override;
    std::vector<JournalLine> history(const std::string& number) override;
    bool server(ServerView& view) override;
    std::vector<Unresolved> unresolved() override;
    bool resolve(const std::string& posting) override;
    bool retire(const std::string& folder, std::vector<Listed>& accounts) override;
    void unretire() override;

private:
    // What a transaction's body asks for. `confirm`: the body found its own
    // write committed before a lost or warned reply, perhaps on this server
    // only; it is shown done once a commit made after it was acknowledged
    // as the server's synchronous_commit promises (the standby then holds
    // everything before it).
    enum class Step { commit, confirm, abandon, lost, retry, failed };
    // Runs `body` between BEGIN and COMMIT until it commits, confirms or
    // abandons (true unless it abandoned). After a lost connection it
    // reconnects and runs `body` again, telling it so (`afterLoss`): the
    // previous run may have committed. A server error other than a lost race
    // takes the fatal path. `write` names the write in the fatal text when
    // its outcome stays unsure for the whole reconnect wait (post() names
    // its posting in inDoubt_ itself).
    bool transact(const std::function<Step(bool afterLoss)>& body, const std::string& write = "");
    // The same with BEGIN sent together with `opening` (whose last's rows the
    // body finds in `openingRows`; its statements make the transaction's
    // settings, kTransactionSettings, before any lock), and COMMIT together
    // with the statement the body leaves in `closing`: a posting in two round
    // trips.
    // `lostSince`: a COMMIT of the same writes was sent before and its reply
    // lost at that moment, so the first run is told `afterLoss` too, and the
    // reconnect wait of the write in doubt counts from then.
    bool transact(const std::vector<pg::Statement>& opening, pg::Rows& openingRows,
                  const std::function<Step(bool afterLoss, pg::Statement& closing)>& body,
                  const std::chrono::steady_clock::time_point* lostSince = nullptr);
    // The Step for a statement's status.
    static Step stepOf(pg::Status status);

    // One posting as the machine asks it: `amount` off the card `number` and
    // onto `target` (a transfer, else empty), onto it (a deposit) or off it
    // (a withdrawal); `id` names it in the journal and its record in doubt.
    struct Posting {
        std::string id;
        PostingKind kind;
        std::string number;
        std::string target;
        decimal::Number amount;
    };
    // One posting (postings.cpp), in steps: in one round trip on the
    // balance last read (postOnLastRead), else under the accounts' locks
    // (postLocked), then settled into `current` (settle).
    Outcome post(accountFile::Record& current, PostingKind kind, const std::string& target,
                 const decimal::Number& amount);
    // What became of a posting sent in one round trip (postOnLastRead).
    enum class Quick { posted, notPosted, lost };
    // A deposit or a withdrawal that the balance the machine last read
    // (`current`) allows, while that balance still held at its last
    // posting: the balance after it into `after`, and sent at once
    // (sendOnLastRead). Not posted (or not sent), nothing was written and
    // the locked way decides; lost, the COMMIT's reply is.
    Quick postOnLastRead(const accountFile::Record& current, const Posting& posting, decimal::Number& after);
    // The posting to `after`, sent with BEGIN and COMMIT at once: the server
    // posts it only while the account still holds the balance last read and
    // its card is not kept and the bank is not retired.
    Quick sendOnLastRead(const accountFile::Record& current, const Posting& posting, const decimal::Number& after);
    // The posting decided on the balances read under the accounts' locks,
    // `mine` left as the bank holds the machine's account. `lostSince`: its
    // one-round-trip COMMIT's reply was lost then, so the first run looks it
    // up (findPosted) before anything else.
    Outcome postLocked(const accountFile::Record& current, const Posting& posting, accountFile::Record& mine,
                       const std::chrono::steady_clock::time_point* lostSince);
    // The locked accounts' rows into `mine` and `theirs` (a transfer's
    // target), and whether the machine's card is kept; the fatal input path
    // when one has gone.
    void readHeld(const pg::Rows& rows, const Posting& posting, accountFile::Record& mine,
                  accountFile::Record& theirs, bool& mineKept);
    // Inside a transaction holding the posting's locks: whether the posting
    // `id`, sent before a lost reply, is in the journal (`posted`).
    pg::Status findPosted(const std::string& id, bool& posted);
    // The answer is in: the posting is no longer in doubt, its record goes
    // once answered (`outcome` done), and `current` takes `now`.
    Outcome settle(accountFile::Record& current, const accountFile::Record& now, const std::string& id,
                   Outcome outcome);
    // The posting statement's parameters; `expected` empty once the
    // accounts are locked (and `targetAfter` empty but for a transfer).
    std::vector<std::string> postingParams(const Posting& posting, const decimal::Number& after,
                                           const std::string& targetAfter, const std::string& expected) const;
    // Runs one statement on its own (its own transaction), again after a
    // lost connection; any other error takes the fatal path.
    void ask(const std::string& sql, const std::vector<std::string>& params, pg::Rows& rows);
    // Takes the server's text of a balance; the fatal path when it is not an
    // exact number of the machine's.
    decimal::Number balanceOf(const std::string& text);
    // The fatal path naming the folder the bank was exported to when the
    // field `column` of the first row holds one: the database is retired.
    void refuseIfRetired(const pg::Rows& rows, int column);
    // Adds `accounts` as add() does; with `oneOfEachValue`, each is refused
    // (Change::sameValue, its number in `existing`) where an account of the
    // same value is there, asked under a lock of that value, so that two
    // operators opening "42" and "0042" at once are taken one after the other.
    Change insert(const std::vector<Listed>& accounts, std::string& existing, bool oneOfEachValue);
    // Every account with its card's state, from rows of kAccountsQuery.
    std::vector<Listed> listedFrom(const pg::Rows& rows);
    // The account's stored password and balance into `current`, the fatal
    // input path when it has gone.
    void refreshFrom(accountFile::Record& current, const pg::Rows& rows);
    // A new id for a posting or another write: unique to this machine's run.
    std::string newPostingId();
    // Inside a transaction, first of its writes: records the write `id`.
    // When that id committed before (its reply was lost), `fresh` is false;
    // a transaction of the same id still open on a lost connection is
    // waited for; `outcome`, when given, then takes what it recorded (its
    // stored word, settleWrite).
    pg::Status claimWrite(const std::string& id, WriteKind kind, const std::string& number, bool& fresh,
                          std::string* outcome = nullptr);
    // Inside an operator's write, first: holds the accounts' table against a
    // retiring export (which holds it exclusively while it retires the
    // bank), then reads the folder the bank went to into `retiredTo` (after
    // the server's name and a line end, as a refusal names it). A write
    // started before the retirement thus either commits before its snapshot
    // or finds the bank retired. Not retired (`retiredTo` empty), it claims
    // the write `id` as claimWrite does.
    pg::Status openOperatorWrite(const std::string& id, WriteKind kind, const std::string& number,
                                 std::string& retiredTo, bool& fresh);
    // One operator's write on `number`, in one transaction recorded by a new
    // id: refused as Change::retired (the result naming the folder) when the
    // bank has retired; confirmed when it committed before its reply was
    // lost; otherwise made by `body`, which settles it (settleWrite) and
    // leaves in `change` what became of it.
    Result operatorWrite(WriteKind kind, const std::string& number,
                         const std::function<Step(const std::string& id, Change& change)>& body);
    // Inside the same transaction, last: what the write came to.
    pg::Status settleWrite(const std::string& id, WriteOutcome outcome);
    // Removes the records in doubt of the postings whose answers the
    // machine has had and shown (kept for the next time until the server
    // has committed the removal cleanly).
    pg::Status forgetAnswered();
    // Connects anew (pg::Session::reconnect), then removes the records of
    // the answered postings before anything else.
    void reconnect(const std::string& inDoubt = "",
                   std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    // A card's tries in the database (postgresTries.cpp).
    class Tries;

    pg::Session session_;
    // The posting whose COMMIT is on its way, named if the server is lost.
    std::string inDoubt_;
    std::string machine_;
    std::string idPrefix_;
    // This run of the machine: its postings' records in doubt carry it.
    std::string run_;
    // Whether the balance this machine last read of its account was still
    // the account's at its last posting (a deposit or a withdrawal then goes
    // in one round trip, postOnLastRead).
    bool lastReadHolds_ = true;
    // The postings whose records in doubt are still to be removed: answered.
    std::vector<std::string> answered_;
    unsigned long long postings_ = 0;
};

}  // namespace bank
