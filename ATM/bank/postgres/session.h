// One connection to the PostgreSQL server: statements with their parameters
// passed apart from the text (never spliced into it), and the way back after
// the connection is lost.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <vector>

#include "addressHosts.h"
#include "language.h"

namespace pg {

// The SQLSTATE codes the engine tells apart (PostgreSQL's error codes).
namespace sqlState {
inline constexpr char kConnectionClass[] = "08";       // connection exceptions
inline constexpr char kShutdownPrefix[] = "57P";       // the backend ended: by an administrator, a crash, a shutdown
inline constexpr char kSerializationFailure[] = "40001";
inline constexpr char kDeadlock[] = "40P01";
inline constexpr char kLockNotAvailable[] = "55P03";  // a lock waited for beyond the lock timeout
inline constexpr char kUndefinedTable[] = "42P01";
// A write refused because the session or the server is read-only: a standby
// in recovery, a primary demoted or set to default_transaction_read_only.
inline constexpr char kReadOnlyTransaction[] = "25006";
// Warnings on a transaction's state that change nothing the server holds.
inline constexpr char kNoActiveTransaction[] = "25P01";  // a COMMIT or ROLLBACK outside one
inline constexpr char kActiveTransaction[] = "25001";    // a BEGIN inside one
}  // namespace sqlState

// What became of a statement.
enum class Status {
    ok,
    lost,    // the connection is gone, or its reply came with a warning (a
             // commit that did not wait for its standby): what the server
             // did is unknown
    retry,   // the transaction lost a race (serialization failure, deadlock) and was rolled back
    failed,  // any other error: `sqlState()` and `message()` tell it
};

// The rows of one statement; owns its result.
class Rows {
public:
    Rows() = default;
    ~Rows() { PQclear(result_); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    void reset(PGresult* result) {
        PQclear(result_);
        result_ = result;
    }
    int count() const { return result_ ? PQntuples(result_) : 0; }
    // The text of a field; "" for NULL.
    std::string text(int row, int column) const { return PQgetvalue(result_, row, column); }
    bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

private:
    PGresult* result_ = nullptr;
};

// A statement and its parameters.
struct Statement {
    std::string sql;
    std::vector<std::string> params;
};

class Session {
public:
    // `address`: a PostgreSQL connection URI.
    explicit Session(std::string address);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to the first of the address's hosts, in order, whose server
    // takes writes (asked on the connection itself, never taken from the
    // startup parameters a pooler may have cached); false when none does,
    // with every host's reason, one a line, in `message()`. TCP keepalives
    // and a user timeout let a dead peer be noticed within seconds; the
    // address's own settings win, but for its target_session_attrs.
    bool connect();
    // Runs one statement with text parameters; the rows in `rows` when given.
    Status run(const std::string& sql, const std::vector<std::string>& params = {}, Rows* rows = nullptr);
    // Sends the statements at once and waits for their replies (one round
    // trip); the rows of the last (or of the one at `rowsOf`) in `rows` when
    // given. The first failure is the answer; the statements after it do not
    // run. Outside a transaction they run as one.
    Status runPipeline(const std::vector<Statement>& statements, Rows* rows = nullptr, std::size_t rowsOf = kLast);
    static constexpr std::size_t kLast = static_cast<std::size_t>(-1);
    Status runPair(const Statement& first, const Statement& second, Rows* rows = nullptr) {
        return runPipeline({first, second}, rows);
    }
    // Connects anew, trying with a growing pause until ATM_BANK_WAIT seconds
    // (120 when unset) have passed since `since`; otherwise the fatal path,
    // naming the server and every host's reason, and `inDoubt` (a posting
    // whose COMMIT was sent and not answered) when not empty: it may or may
    // not have been posted. A write in doubt past that moment takes the fatal
    // path even when a server answers: its outcome was not made sure for that
    // long. Called again with the same `since` (the same trouble going on:
    // a host that takes the login and refuses every write), it pauses first,
    // as the next round of hosts would, and any caller is bounded by the
    // wait.
    void reconnect(const std::string& inDoubt = "",
                   std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());

    // Whether the wait for a server that takes writes (ATM_BANK_WAIT) has
    // passed since `since`.
    static bool waitedOut(std::chrono::steady_clock::time_point since);

    // "host=… port=… dbname=…" of the address: never its password.
    std::string serverName() const;
    // The address as a URI that ATM_BANK takes (bank::databaseUri): its
    // hosts, ports, database and role, never its password.
    std::string uri() const;
    // The live connection (for server.h's questions about it).
    PGconn* connection() const { return conn_; }
    // The last error's SQLSTATE and message.
    const std::string& sqlState() const { return state_; }
    const std::string& message() const { return message_; }

private:
    // Connects to `host` alone, with the other settings of `address`; false
    // when it does not answer or does not take writes, with the reason in
    // `why`.
    bool connectTo(const addressHosts::Settings& address, const addressHosts::Host& host, std::string& why);
    // The status of one reply (and its error, kept for sqlState/message).
    Status statusOf(PGresult* result);
    // Waits until a whole reply is in, showing the busy notice once the wait
    // lasts 3 seconds; false (the connection dropped) when no reply came
    // within the bound: the server or the way to it is gone.
    bool await();
    // The next reply, once in; null when the connection was dropped.
    PGresult* next();
    // Drops the connection (a reply that does not come is taken as lost).
    void drop();
    // How long a reply may take: ATM_BANK_REPLY_WAIT, or while connecting
    // the connection's own timeout (replyLimit_ when set).
    int replyLimit() const;
    // Notes a WARNING the server sent with a reply (the receiver of libpq's
    // notices, which never reach the screen).
    static void noticed(void* session, const PGresult* notice);
    // Lost (the connection dropped, the warning as the message) when a
    // warning came with the reply; `status` otherwise.
    Status unlessWarned(Status status);

    std::string address_;
    PGconn* conn_ = nullptr;
    std::string state_, message_;
    int replyLimit_ = 0;
    // The text of a warning that came with the statements under way.
    std::string warning_;
    // The moment the trouble of the last reconnect began (its `since`), the
    // pause before its next round, and whether the busy notice was shown.
    std::chrono::steady_clock::time_point troubleSince_;
    int pauseMs_ = 0;
    bool troubleNoticed_ = false;
};

// Session settings that last one transaction only (a pooler may hand the
// server session on afterwards): a lock waited for longer than a few seconds
// is given up (SQLSTATE 55P03, retried), and a session idle inside a
// transaction (a machine cut off from the server) is ended by the server,
// which frees its locks. The columns that set them, for a statement that
// sets them on its way (before the rows it locks are locked).
#define ATM_PG_LOCK_TIMEOUT "5s"
#define ATM_PG_IDLE_TIMEOUT "10s"
#define ATM_PG_TRANSACTION_SETTINGS                                     \
    "set_config('lock_timeout', '" ATM_PG_LOCK_TIMEOUT "', true), "    \
    "set_config('idle_in_transaction_session_timeout', '" ATM_PG_IDLE_TIMEOUT "', true)"
extern const Statement kTransactionSettings;

// The fatal path (fatal.h): the message, the server's name and `detail` on
// standard error, a key when someone is at the terminal (asked for on the
// screen), status 1.
// `detail` after the line that names `inDoubt` (a write whose COMMIT was
// sent and whose outcome the machine does not know) when there is one.
std::string inDoubtBefore(const std::string& inDoubt, const std::string& detail);
[[noreturn]] void fail(const language::Text& message, const Session& session, const std::string& detail);
[[noreturn]] void fail(const std::string& message, const Session& session, const std::string& detail);

// Whether the waits set in the environment are whole seconds within their
// ranges: ATM_BANK_WAIT (for a server that takes writes, 120 when unset) and
// ATM_BANK_REPLY_WAIT (for a statement's reply, 20 when unset, at least 6:
// longer than the lock timeout); otherwise false and the refusal in `why`.
bool checkWaits(std::string& why);
// The longest a machine may still be working on a write it started: its
// COMMIT's reply lost at the end of the reply wait, the whole wait for a
// server that takes writes (counted from that loss), a statement sent just
// before it ended, the removal of its record once shown, and a margin (for
// the lock waits before the COMMIT).
int workingSeconds();

}  // namespace pg
