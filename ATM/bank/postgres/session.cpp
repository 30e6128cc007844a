// The connection, its statements and its way back after a loss.
#include "session.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bankText.h"
#include "platform.h"
#include "server.h"

namespace pg {
namespace {

constexpr int kReconnectSeconds = 30;
constexpr int kReconnectPauseMs = 200;

// libpq's notices ("relation already exists, skipping") are not for the
// customer's screen.
void quiet(void*, const char*) {}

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
    // timeout keeps an unreachable host from hanging the machine, and of an
    // address of several hosts the one that takes writes is chosen.
    const char* keys[] = {"connect_timeout", "application_name", "target_session_attrs", "dbname", nullptr};
    const char* values[] = {"5", "atm", "read-write", address_.c_str(), nullptr};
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
    PQsetNoticeProcessor(conn_, quiet, nullptr);
    return true;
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
    if (PQstatus(conn_) != CONNECTION_OK || state_.empty() || state_.compare(0, 2, "08") == 0 ||
        state_.compare(0, 3, "57P") == 0) {
        return Status::lost;
    }
    if (state_ == "40001" || state_ == "40P01") return Status::retry;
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

Status Session::run(const std::string& sql, const std::vector<std::string>& params, Rows* rows) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
    const Status status = statusOf(result);
    if (status == Status::ok && rows) {
        rows->reset(result);
    } else {
        PQclear(result);
    }
    return status;
}

Status Session::runPair(const Statement& first, const Statement& second, Rows* rows) {
    if (PQenterPipelineMode(conn_) != 1 || send(conn_, first) != 1 || send(conn_, second) != 1 ||
        PQpipelineSync(conn_) != 1) {
        message_ = firstLine(PQerrorMessage(conn_));
        state_.clear();
        return Status::lost;
    }
    Status answer = Status::ok;
    for (int reply = 0; reply < 2; ++reply) {
        PGresult* result = PQgetResult(conn_);
        if (!result) return Status::lost;
        const bool skipped = PQresultStatus(result) == PGRES_PIPELINE_ABORTED;
        const Status status = skipped ? answer : statusOf(result);
        if (status == Status::lost) {
            PQclear(result);
            return status;
        }
        if (answer == Status::ok) answer = status;
        if (reply == 1 && status == Status::ok && rows) {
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
    PGresult* sync = PQgetResult(conn_);
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || PQexitPipelineMode(conn_) != 1) return Status::lost;
    return answer;
}

void Session::reconnect() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kReconnectSeconds);
    while (!connect()) {
        if (std::chrono::steady_clock::now() >= deadline) fail(bankText::kServerGone, *this, message_);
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

void fail(const language::Text& message, const Session& session, const std::string& detail) {
    platform::writeError(std::string(language::pick(message)) + session.serverName() + "\n" + (detail.empty() ? "" : detail + "\n"));
    platform::waitForKeyBeforeExit();
    std::exit(1);
}

}  // namespace pg
