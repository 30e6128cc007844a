// The connection, its statements and its way back after a loss.
#include "session.h"

#include <poll.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "databaseAddress.h"
#include "fatal.h"
#include "longWait.h"
#include "bankText.h"
#include "server.h"
#include "visibleText.h"

namespace pg {

const Statement kTransactionSettings = {"SELECT " ATM_PG_TRANSACTION_SETTINGS, {}};


namespace {

constexpr int kReconnectPauseMs = 200;

// A wait the operator may set in the environment, in whole seconds.
struct WaitSetting {
    const char* name;
    int fallback, least, most;
};
// How long a machine looks for a server that takes writes before it gives up.
constexpr WaitSetting kReconnectWait = {"ATM_BANK_WAIT", 30, 1, 86400};
// No statement waits on the server longer than the lock timeout (5 s): a
// reply missing for this long is never coming (a frozen server, a cut that
// left the connection open).
constexpr WaitSetting kReplyWait = {"ATM_BANK_REPLY_WAIT", 20, 6, 86400};

// The setting's seconds; -1 when it is set to anything but whole seconds
// within its range.
int secondsOf(const WaitSetting& setting) {
    const char* value = std::getenv(setting.name);
    if (value == nullptr || *value == '\0') return setting.fallback;
    long seconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || seconds > setting.most) return -1;
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds < setting.least || seconds > setting.most ? -1 : static_cast<int>(seconds);
}

int reconnectSeconds() {
    static const int seconds = secondsOf(kReconnectWait);
    return seconds;
}

int replySeconds() {
    static const int seconds = secondsOf(kReplyWait);
    return seconds;
}

// Warnings about the transaction's state, which change nothing the server
// holds: a COMMIT or ROLLBACK with no transaction open, a BEGIN inside one.
bool harmless(const char* state) {
    return state != nullptr && (std::strcmp(state, "25P01") == 0 || std::strcmp(state, "25001") == 0);
}

// The first line of a libpq message.
std::string firstLine(const char* text) {
    std::string line = text ? text : "";
    const std::size_t end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

}  // namespace

Session::Session(std::string address) : address_(std::move(address)) {}

Session::~Session() { PQfinish(conn_); }

bool Session::connect() {
    PQfinish(conn_);
    // The address comes last, so that its own settings win; the default
    // timeout keeps an unreachable host from hanging the machine, keepalives
    // and a user timeout notice a dead peer within seconds, and of an address
    // of several hosts the one that takes writes is chosen.
    const char* keys[] = {"connect_timeout", "application_name", "keepalives", "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "tcp_user_timeout", "target_session_attrs",
                          "dbname", nullptr};
    const char* values[] = {"5", "atm", "1", "5", "2", "3", "10000", "read-write", address_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        message_ = firstLine(PQerrorMessage(conn_));
        return false;
    }
    // A machine never writes on a standby: one is refused like a server that
    // is not there, and reconnecting goes on looking for a primary.
    if (!writable(conn_, message_)) {
        message_ = connectedServer(conn_) + ": " + message_;
        return false;
    }
    // libpq's notices ("relation already exists, skipping") are not for the
    // customer's screen; its warnings are noted.
    PQsetNoticeReceiver(conn_, noticed, this);
    warning_.clear();
    return true;
}

void Session::noticed(void* session, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity == nullptr || std::strcmp(severity, "WARNING") != 0) return;
    if (harmless(PQresultErrorField(notice, PG_DIAG_SQLSTATE))) return;
    // A COMMIT whose wait for the synchronous standby was cancelled is
    // answered with a warning and then as done: it is on this server only,
    // and a failover may lose it. Such a reply is not trusted.
    std::string& warning = static_cast<Session*>(session)->warning_;
    if (warning.empty()) warning = firstLine(PQresultErrorMessage(notice));
}

Status Session::unlessWarned(Status status) {
    if (warning_.empty()) return status;
    PQfinish(conn_);
    conn_ = nullptr;
    state_.clear();
    message_ = warning_;
    warning_.clear();
    return Status::lost;
}

Status Session::statusOf(PGresult* result) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Status::ok;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    state_ = state ? state : "";
    message_ = firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    // No SQLSTATE: the client's own error, the connection gone; class 08 is
    // a connection failure; 57P01-57P03 an administrator's or crash shutdown
    // of the backend.
    const auto startsWith = [this](const char* head) { return state_.rfind(head, 0) == 0; };
    if (PQstatus(conn_) != CONNECTION_OK || state_.empty() || startsWith(sqlState::kConnectionClass) ||
        startsWith(sqlState::kShutdownPrefix)) {
        return Status::lost;
    }
    // A lost race, or a lock waited for beyond the lock timeout.
    if (state_ == sqlState::kSerializationFailure || state_ == sqlState::kDeadlock ||
        state_ == sqlState::kLockNotAvailable) {
        return Status::retry;
    }
    return Status::failed;
}

namespace {

int send(PGconn* conn, const Statement& statement) {
    std::vector<const char*> values;
    for (const std::string& p : statement.params) values.push_back(p.c_str());
    return PQsendQueryParams(conn, statement.sql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
}

}  // namespace

void Session::drop() {
    PQfinish(conn_);
    conn_ = nullptr;
    state_.clear();
    message_ = "no reply from the server within " + std::to_string(replySeconds()) + " s";
}

bool Session::await() {
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    while (conn_ && PQisBusy(conn_)) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::seconds(replySeconds())) {
            drop();
            return false;
        }
        if (!noticed && waited >= std::chrono::milliseconds(bank::kLongWaitMs)) {
            noticed = true;
            if (bank::longWaitNotice()) bank::longWaitNotice()();
        }
        struct pollfd ready = {PQsocket(conn_), POLLIN, 0};
        if (ready.fd < 0) return false;
        if (poll(&ready, 1, 200) < 0) continue;
        if (PQconsumeInput(conn_) != 1) return false;
    }
    return conn_ != nullptr;
}

PGresult* Session::next() { return await() ? PQgetResult(conn_) : nullptr; }

Status Session::run(const std::string& sql, const std::vector<std::string>& params, Rows* rows) {
    warning_.clear();
    if (!conn_ || send(conn_, {sql, params}) != 1) {
        message_ = conn_ ? firstLine(PQerrorMessage(conn_)) : message_;
        state_.clear();
        return Status::lost;
    }
    PGresult* first = next();
    if (!first) return Status::lost;
    const Status status = statusOf(first);
    // The statement's reply ends with a null result.
    for (PGresult* more; (more = next()) != nullptr;) PQclear(more);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        PQclear(first);
        return Status::lost;
    }
    if (status == Status::ok && rows && warning_.empty()) {
        rows->reset(first);
    } else {
        PQclear(first);
    }
    return unlessWarned(status);
}

Status Session::runPipeline(const std::vector<Statement>& statements, Rows* rows, std::size_t rowsOf) {
    if (rowsOf == kLast) rowsOf = statements.size() - 1;
    warning_.clear();
    bool sent = conn_ && PQenterPipelineMode(conn_) == 1;
    for (const Statement& statement : statements) {
        sent = sent && send(conn_, statement) == 1;
    }
    if (!sent || PQpipelineSync(conn_) != 1) {
        message_ = conn_ ? firstLine(PQerrorMessage(conn_)) : message_;
        state_.clear();
        return Status::lost;
    }
    Status answer = Status::ok;
    for (std::size_t reply = 0; reply < statements.size(); ++reply) {
        PGresult* result = next();
        if (!result) return Status::lost;
        const bool skipped = PQresultStatus(result) == PGRES_PIPELINE_ABORTED;
        const Status status = skipped ? answer : statusOf(result);
        if (status == Status::lost) {
            PQclear(result);
            return status;
        }
        if (answer == Status::ok) answer = status;
        if (reply == rowsOf && status == Status::ok && rows) {
            rows->reset(result);
        } else {
            PQclear(result);
        }
        // Each reply ends with a null result.
        PGresult* end = PQgetResult(conn_);
        if (end) {
            PQclear(end);
            return Status::lost;
        }
    }
    PGresult* sync = next();
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || PQexitPipelineMode(conn_) != 1) return Status::lost;
    return unlessWarned(answer);
}

void Session::reconnect(const std::string& inDoubt, std::chrono::steady_clock::time_point since) {
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = since + std::chrono::seconds(reconnectSeconds());
    const auto giveUp = [&] {
        const std::string gone = language::pick(bankText::kServerGone) + std::to_string(reconnectSeconds()) +
                                 language::pick(bankText::kServerGoneEnd);
        if (inDoubt.empty()) fail(gone, *this, message_);
        fail(gone, *this, std::string(language::pick(bankText::kInDoubt)) + inDoubt + "\n" + message_);
    };
    bool noticed = false;
    // A write in doubt since `since` whose outcome is still not sure: its
    // machine has waited for it as long as it may.
    if (!inDoubt.empty() && started >= deadline) giveUp();
    while (!connect()) {
        const auto now = std::chrono::steady_clock::now();
        // No server that takes writes for a while (one down, a standby not yet
        // promoted): the customer is told the bank is busy, once, as while a
        // reply is awaited.
        if (!noticed && now - started >= std::chrono::milliseconds(bank::kLongWaitMs)) {
            noticed = true;
            if (bank::longWaitNotice()) bank::longWaitNotice()();
        }
        if (now >= deadline) giveUp();
        std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectPauseMs));
    }
}

std::string Session::serverName() const {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address_.c_str(), &error);
    PQfreemem(error);
    std::string host = "(default)", port = "(default)", db = "(default)";
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const std::string key = o->keyword;
        if (key == "host" || key == "hostaddr") host = o->val;
        if (key == "port") port = o->val;
        if (key == "dbname") db = o->val;
    }
    PQconninfoFree(options);
    return "host=" + host + " port=" + port + " dbname=" + db;
}

bool checkWaits(std::string& why) {
    for (const WaitSetting* setting : {&kReconnectWait, &kReplyWait}) {
        if (secondsOf(*setting) >= 0) continue;
        why = setting->name + std::string(language::pick(bankText::kBadWait)) + std::to_string(setting->least) +
              language::pick(bankText::kBadWaitTo) + std::to_string(setting->most) +
              language::pick(bankText::kBadWaitEnd) + std::getenv(setting->name) + "\n";
        return false;
    }
    return true;
}

int workingSeconds() { return reconnectSeconds() + 3 * replySeconds() + 10; }

std::string Session::uri() const {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address_.c_str(), &error);
    PQfreemem(error);
    std::string host, hostaddr, port, db, user;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const std::string key = o->keyword;
        if (key == "host") host = o->val;
        if (key == "hostaddr") hostaddr = o->val;
        if (key == "port") port = o->val;
        if (key == "dbname") db = o->val;
        if (key == "user") user = o->val;
    }
    PQconninfoFree(options);
    return bank::databaseUri(host.empty() ? hostaddr : host, port, db, user);
}

void fail(const language::Text& message, const Session& session, const std::string& detail) {
    fail(std::string(language::pick(message)), session, detail);
}

void fail(const std::string& message, const Session& session, const std::string& detail) {
    // The server's own words (and the address's) are shown line by line with
    // their control characters made visible.
    std::string lines;
    for (std::size_t at = 0; at < detail.size();) {
        std::size_t end = detail.find('\n', at);
        if (end == std::string::npos) end = detail.size();
        lines += visibleText::of(detail.substr(at, end - at)) + "\n";
        at = end + 1;
    }
    fatalText(message + visibleText::of(session.serverName()) + "\n" + lines);
}

}  // namespace pg
