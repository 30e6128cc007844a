// One connection to the PostgreSQL server: statements with their parameters
// passed apart from the text (never spliced into it), and the way back after
// the connection is lost.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "language.h"

namespace pg {

// What became of a statement.
enum class Status {
    ok,
    lost,    // the connection is gone: what the server did is unknown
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

    // Connects (a few seconds at most); false when no server answered, with
    // libpq's reason in `message()`.
    bool connect();
    // Runs one statement with text parameters; the rows in `rows` when given.
    Status run(const std::string& sql, const std::vector<std::string>& params = {}, Rows* rows = nullptr);
    // Sends both statements at once and waits for both replies (one round
    // trip); the rows of the second in `rows` when given. The first failure
    // is the answer; the second does not run when the first failed.
    Status runPair(const Statement& first, const Statement& second, Rows* rows = nullptr);
    // Connects anew, trying for up to 30 seconds; otherwise the fatal path,
    // naming the server.
    void reconnect();

    // "host=… port=… dbname=…" of the address: never its password.
    std::string serverName() const;
    // The live connection (for server.h's questions about it).
    PGconn* connection() const { return conn_; }
    // The last error's SQLSTATE and message.
    const std::string& sqlState() const { return state_; }
    const std::string& message() const { return message_; }

private:
    // The status of one reply (and its error, kept for sqlState/message).
    Status statusOf(PGresult* result);

    std::string address_;
    PGconn* conn_ = nullptr;
    std::string state_, message_;
};

// The message (GBK), the server's name and `detail` on standard error, a key
// when someone is at the terminal, status 1.
[[noreturn]] void fail(const language::Text& message, const Session& session, const std::string& detail);

}  // namespace pg
