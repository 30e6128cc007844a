// The connection, its statements and its way back after a loss.
#include "session.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// The pause between two rounds of the address's hosts: it doubles from the
// first to the last, so that a machine waiting out a failover logs in a few
// times a second at most.
constexpr int kFirstPauseMs = 250;
constexpr int kLongestPauseMs = 2000;

// A wait the operator may set in the environment, in whole seconds.
struct WaitSetting {
    const char* name;
    int fallback, least, most;
};
// How long a machine looks for a server that takes writes before it gives up:
// longer than a failover manager takes to promote a standby with its default
// timings (about 50 s).
constexpr WaitSetting kReconnectWait = {"ATM_BANK_WAIT", 120, 1, 86400};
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
    return state != nullptr && (std::strcmp(state, sqlState::kNoActiveTransaction) == 0 ||
                                std::strcmp(state, sqlState::kActiveTransaction) == 0);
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
    conn_ = nullptr;
    addressHosts::Settings settings;
    if (!addressHosts::settingsOf(address_, settings, message_)) return false;
    std::vector<addressHosts::Host> hosts;
    if (!addressHosts::hostsOf(settings, hosts, message_)) return false;
    std::string reasons;
    for (const addressHosts::Host& host : hosts) {
        std::string why;
        if (connectTo(settings, host, why)) return true;
        reasons += (reasons.empty() ? "" : "\n") + why;
    }
    message_ = reasons;
    return false;
}

bool Session::connectTo(const addressHosts::Settings& address, const addressHosts::Host& host, std::string& why) {
    // The defaults come first, so that the address's own settings win: the
    // timeout keeps an unreachable host from hanging the machine, keepalives
    // and a user timeout notice a dead peer within seconds. The host is this
    // one of the address's, and libpq takes it whatever its role: the server
    // itself is asked below (a pooler's startup parameters tell the role its
    // server had when the pooler first logged in).
    addressHosts::Settings settings = {
        {"connect_timeout", "5"}, {"application_name", "atm"}, {"keepalives", "1"}, {"keepalives_idle", "5"},
        {"keepalives_interval", "2"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "10000"}};
    const auto set = [&settings](const std::string& key, const std::string& value) {
        for (auto& one : settings) {
            if (one.first == key) {
                one.second = value;
                return;
            }
        }
        settings.emplace_back(key, value);
    };
    for (const auto& one : address) {
        if (one.first != "host" && one.first != "hostaddr" && one.first != "port") set(one.first, one.second);
    }
    if (!host.host.empty()) set("host", host.host);
    if (!host.hostaddr.empty()) set("hostaddr", host.hostaddr);
    if (!host.port.empty()) set("port", host.port);
    set("target_session_attrs", "any");
    std::vector<const char*> keys, values;
    for (const auto& one : settings) {
        keys.push_back(one.first.c_str());
        values.push_back(one.second.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        why = firstLine(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    // libpq's notices ("relation already exists, skipping") are not for the
    // customer's screen; its warnings are noted.
    PQsetNoticeReceiver(conn_, noticed, this);
    warning_.clear();
    // A machine never writes on a standby or a read-only server: one is
    // passed over like a server that is not there, and reconnecting goes on
    // looking for a primary. The question is part of connecting, and waits
    // no longer than the connection may take: a pooler whose server died
    // holds it until its own, longer, timeout.
    const std::string server = connectedServer(conn_);
    for (const auto& one : settings) {
        // libpq's reading: 0 waits for ever, and less than 2 s is 2 s.
        const int seconds = one.first == "connect_timeout" ? std::atoi(one.second.c_str()) : 0;
        if (seconds > 0) replyLimit_ = std::min(std::max(2, seconds), replySeconds());
    }
    Rows role;
    const Status asked = run("SELECT pg_is_in_recovery(), current_setting('transaction_read_only')", {}, &role);
    replyLimit_ = 0;
    if (asked != Status::ok || role.count() != 1) {
        why = server + ": " + (message_.empty() ? "cannot tell whether the server takes writes" : message_);
    } else if (role.text(0, 0) != "f") {
        why = server + ": server is in hot standby mode";
    } else if (role.text(0, 1) != "off") {
        why = server + ": session is read-only";
    } else {
        return true;
    }
    PQfinish(conn_);
    conn_ = nullptr;
    return false;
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
    // A server that no longer takes writes (demoted, made read-only) is no
    // primary: the connection is dropped, and reconnecting looks for one and
    // for what the statement did.
    if (state_ == sqlState::kReadOnlyTransaction) {
        PQfinish(conn_);
        conn_ = nullptr;
        return Status::lost;
    }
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

int Session::replyLimit() const { return replyLimit_ > 0 ? replyLimit_ : replySeconds(); }

void Session::drop() {
    PQfinish(conn_);
    conn_ = nullptr;
    state_.clear();
    message_ = "no reply from the server within " + std::to_string(replyLimit()) + " s";
}

bool Session::await() {
    const auto start = std::chrono::steady_clock::now();
    bool noticed = false;
    while (conn_ && PQisBusy(conn_)) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::seconds(replyLimit())) {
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
    // Called again for the same trouble (the caller counts from the same
    // moment: a host that takes the login and then refuses every write, a
    // reply lost again and again), the wait goes on where it was: it pauses
    // first, as the next round of hosts would, and the busy notice is not
    // shown twice.
    const bool again = since == troubleSince_;
    if (!again) {
        troubleSince_ = since;
        pauseMs_ = kFirstPauseMs;
        troubleNoticed_ = false;
    }
    const auto deadline = since + std::chrono::seconds(reconnectSeconds());
    const auto giveUp = [&] {
        // Every host's reason, one a line (message_).
        const std::string gone = language::pick(bankText::kServerGone) + std::to_string(reconnectSeconds()) +
                                 language::pick(bankText::kServerGoneEnd);
        fail(gone, *this, inDoubtBefore(inDoubt, message_));
    };
    // No server that takes writes for a while (one down, a standby not yet
    // promoted): the customer is told the bank is busy, once, as while a
    // reply is awaited; then a pause that grows.
    const auto pause = [&](std::chrono::steady_clock::time_point now) {
        if (!troubleNoticed_ && now - since >= std::chrono::milliseconds(bank::kLongWaitMs)) {
            troubleNoticed_ = true;
            if (bank::longWaitNotice()) bank::longWaitNotice()();
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(pauseMs_), deadline - now));
        pauseMs_ = std::min(pauseMs_ * 2, kLongestPauseMs);
    };
    // The trouble has lasted the whole wait (a write in doubt whose outcome
    // was not made sure, a server that answers and then fails again).
    if (started >= deadline) giveUp();
    if (again) pause(started);
    while (!connect()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) giveUp();
        pause(now);
    }
}

bool Session::waitedOut(std::chrono::steady_clock::time_point since) {
    return std::chrono::steady_clock::now() >= since + std::chrono::seconds(reconnectSeconds());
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

std::string inDoubtBefore(const std::string& inDoubt, const std::string& detail) {
    if (inDoubt.empty()) return detail;
    return std::string(language::pick(bankText::kInDoubt)) + inDoubt + "\n" + detail;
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
