// The database bank on a primary and its standby: machines carry on after
// the primary's host dies and the standby is promoted, and nothing a screen
// confirmed is lost or posted twice when the standby was synchronous; the
// operator's check names the risk when it was not, or when a standby lags;
// a machine never writes on a standby.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "childRun.h"
#include "ledger.h"
#include "pgPair.h"

namespace {

const std::string kDeposited = "    已成功存入：";
const std::string kWithdrawn = "    已成功取出：";
const std::string kNoSyncStandby = "：没有同步备用服务器，这台主机一旦损坏，已确认的交易可能随之丢失\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> envFor(const std::string& address) {
    return {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + address};
}

ChildResult admin(const std::string& folder, const std::string& address, const std::vector<std::string>& args) {
    std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, folder, "", envFor(address));
}

// A teller machine in the background: its process id, and its screen read
// as it comes by a thread of its own.
class Machine {
public:
    Machine(const std::string& folder, const std::string& input, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            if (chdir(folder.c_str()) != 0) _exit(126);
            std::vector<char*> envp;
            for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(ATM_FAST_PROGRAM), nullptr};
            execve(ATM_FAST_PROGRAM, argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (write(in[1], input.data(), input.size()) < 0) pid_ = -1;
        close(in[1]);
        reader_ = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                std::lock_guard<std::mutex> hold(mutex_);
                screen_.append(buffer, static_cast<std::size_t>(n));
            }
            close(fd);
        });
    }
    ~Machine() {
        if (pid_ > 0 && !waited_) ::kill(pid_, SIGKILL);
        finish();
    }
    pid_t pid() const { return pid_; }
    std::string screen() {
        std::lock_guard<std::mutex> hold(mutex_);
        return screen_;
    }
    bool running() {
        if (waited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        waited_ = true;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // Waits for the end (killing the machine at `until`); its status.
    int finish(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now()) {
        while (running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (running()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            waited_ = true;
        }
        if (reader_.joinable()) reader_.join();
        return exit_;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    int exit_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string screen_;
};

// What the journal holds of each machine ("host:pid"): per kind, the count
// of postings and their sum.
struct Journaled {
    int count = 0;
    decimal::Total sum;
};
using JournalOf = std::map<std::string, std::map<std::string, Journaled>>;

bool readJournal(const PgPair& pair, const std::string& folder, const std::string& database, JournalOf& journal,
                 std::string& why) {
    std::string rows;
    if (!pair.sql(folder, database, "SELECT machine, kind, amount::text FROM atm_journal", rows)) {
        why = rows;
        return false;
    }
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        decimal::Number amount;
        bool negative = false;
        if (fields.size() != 3 || decimal::parse(fields[2], amount, negative) != decimal::Parsed::exact) {
            why = "a journal line that does not read: " + line;
            return false;
        }
        Journaled& kind = journal[fields[0]][fields[1]];
        ++kind.count;
        kind.sum.add(amount);
    }
    return true;
}

std::string databaseOf(const std::string& address) {
    const std::size_t slash = address.find("@/") + 2;
    return address.substr(slash, address.find('?') - slash);
}

std::string hostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// A bank of three accounts on a new database of `pair`: the folder of the
// machines (whose account files were imported) and the address.
class PairBank {
public:
    bool open(PgPair& pair, std::string& why) {
        folder.writeAccount("123456", "1234", "100");
        folder.writeAccount("901120", "8888", "50");
        folder.writeAccount("158100", "abc", "0");
        address = pair.newDatabase();
        if (address.empty()) {
            why = "createdb failed";
            return false;
        }
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"init"}, {"import", folder.path()}}) {
            const ChildResult r = admin(folder.path(), address, args);
            if (r.exitCode != 0) {
                why = args[0] + " failed: " + r.err;
                return false;
            }
        }
        return true;
    }
    bool total(decimal::Total& total, std::string& why) const {
        ScratchFolder exported;
        const ChildResult r = admin(folder.path(), address, {"export", exported.path()});
        if (r.exitCode != 0) {
            why = "export failed: " + r.err;
            return false;
        }
        return totalOfFiles(exported, total, why);
    }

    ScratchFolder folder;
    std::string address;
};

class Failover : public ::testing::Test {
protected:
    void SetUp() override {
        const char* fixed = std::getenv("ATM_LEDGER_SEED");
        seed_ = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10))
                      : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        random_.seed(seed_);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << "  seed " << seed_ << " (ATM_LEDGER_SEED=" << seed_ << " replays it)\n";
    }
    unsigned seed_ = 0;
    std::mt19937 random_;
};

// A crowd of machines on three accounts; the primary's host dies in the
// middle, with commits the standby holds whose replies are lost, and the
// synchronous standby is promoted. Every machine carries on
// to the end of its visits without a restart; the bank holds exactly the
// opening total plus every confirmed deposit minus every confirmed
// withdrawal; each machine's journal lines are exactly what its screen
// confirmed, and no posting is there twice.
TEST_F(Failover, SynchronousStandbyPromotedLosesNothingConfirmed) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    ASSERT_EQ(admin(bank.folder.path(), bank.address, {"upgrade"}).exitCode, 0);
    const ChildResult healthy = admin(bank.folder.path(), bank.address, {"check"});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;
    EXPECT_TRUE(has(healthy.out, "数据库服务器：host=" + pair.primaryFolder() + " ")) << healthy.out;
    decimal::Total start;
    ASSERT_TRUE(bank.total(start, why)) << why;

    const int kMachines = 4, kVisits = 14;
    std::vector<std::unique_ptr<Machine>> machines;
    for (int m = 0; m < kMachines; ++m) {
        machines.emplace_back(new Machine(bank.folder.path(), randomVisits(random_, kVisits), envFor(bank.address)));
        ASSERT_GT(machines.back()->pid(), 0);
    }
    // The host dies once the crowd is posting, while every machine has
    // visits left.
    bool posting = false;
    for (int tick = 0; tick < 400 && !posting; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto& machine : machines) posting = posting || has(machine->screen(), kDeposited) || has(machine->screen(), kWithdrawn);
    }
    ASSERT_TRUE(posting) << "no machine posted within 20 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + random_() % 300));
    // The moment that makes a lost reply a question: commits that the
    // standby holds but whose replies have not reached their machines. The
    // standby stops applying what it receives, and the primary's commits
    // wait for the standby to apply them, so that every machine's next
    // commit is on the standby's disk and its reply held back when the host
    // dies.
    std::string output;
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), "postgres", "SELECT pg_wal_replay_pause()", output)) << output;
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), "postgres", "ALTER SYSTEM SET synchronous_commit = remote_apply", output))
        << output;
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), "postgres", "SELECT pg_reload_conf()", output)) << output;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int m = 0; m < kMachines; ++m) ASSERT_TRUE(machines[m]->running()) << "machine " << m << " ended before the kill";
    ASSERT_TRUE(pair.killPrimary());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pair.promote());

    decimal::Total expected = start;
    std::map<std::string, Confirmed> screens;
    // Each machine's bound is 30 s without a server; a machine still
    // running well after that is stuck.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    for (int m = 0; m < kMachines; ++m) {
        const int status = machines[m]->finish(until);
        const std::string screen = machines[m]->screen();
        EXPECT_EQ(status, 0) << "machine " << m;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(screen, confirmed)) << screen;
        EXPECT_EQ(confirmed.ejected, kVisits) << "machine " << m << " did not carry on to the end";
        post(expected, confirmed);
        screens[hostName() + ":" + std::to_string(machines[m]->pid())] = confirmed;
    }
    decimal::Total total;
    ASSERT_TRUE(bank.total(total, why)) << why;
    EXPECT_EQ(total.text(), expected.text()) << "the bank's total is not the confirmations'";

    JournalOf journal;
    ASSERT_TRUE(readJournal(pair, pair.standbyFolder(), databaseOf(bank.address), journal, why)) << why;
    for (const auto& one : screens) {
        const Confirmed& confirmed = one.second;
        std::map<std::string, Journaled>& lines = journal[one.first];
        decimal::Total deposits, withdrawals;
        for (const decimal::Number& n : confirmed.deposits) deposits.add(n);
        for (const decimal::Number& n : confirmed.withdrawals) withdrawals.add(n);
        EXPECT_EQ(lines["deposit"].count, static_cast<int>(confirmed.deposits.size())) << one.first;
        EXPECT_EQ(lines["deposit"].sum.text(), deposits.text()) << one.first;
        EXPECT_EQ(lines["withdraw"].count, static_cast<int>(confirmed.withdrawals.size())) << one.first;
        EXPECT_EQ(lines["withdraw"].sum.text(), withdrawals.text()) << one.first;
        EXPECT_EQ(lines["transfer"].count, confirmed.transfers) << one.first;
        journal.erase(one.first);
    }
    EXPECT_TRUE(journal.empty()) << "journal lines of a machine that was not in the crowd";

    // The new primary stands alone: the check says so.
    const ChildResult alone = admin(bank.folder.path(), bank.address, {"check"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(has(alone.out, "host=" + pair.standbyFolder() + " ")) << alone.out;
    EXPECT_TRUE(has(alone.out, kNoSyncStandby)) << alone.out;
}

// A standby that is not synchronous: the check warns on the primary before
// anything goes wrong, and names a standby whose replay falls behind; once
// the primary's host is gone and the standby promoted, the machines' address
// finds it.
TEST_F(Failover, AsynchronousStandbyIsWarnedOfBeforeItIsPromoted) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(false, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    ASSERT_EQ(admin(bank.folder.path(), bank.address, {"upgrade"}).exitCode, 0);
    const ChildResult warned = admin(bank.folder.path(), bank.address, {"check"});
    EXPECT_EQ(warned.exitCode, 1);
    EXPECT_TRUE(has(warned.out, "数据库服务器：host=" + pair.primaryFolder() + " ")) << warned.out;
    EXPECT_TRUE(has(warned.out, "host=" + pair.primaryFolder() + " port=")) << warned.out;
    EXPECT_TRUE(has(warned.out, kNoSyncStandby)) << warned.out;
    EXPECT_FALSE(has(warned.out, "备用服务器 standby：")) << "a standby that keeps up is not lagging\n" << warned.out;
    const ChildResult english = runCommand({ATM_ADMIN_PROGRAM, "check"}, bank.folder.path(), "",
                                           {"PATH=/usr/bin:/bin", "LC_ALL=en_US.UTF-8", "ATM_BANK=" + bank.address});
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_TRUE(has(english.out, "Database server: host=" + pair.primaryFolder() + " port=")) << english.out;
    EXPECT_TRUE(has(english.out, ": no synchronous standby; confirmed postings could be lost with this host\n"))
        << english.out;

    // The standby stops replaying while the primary writes two WAL segments.
    std::string output;
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), "postgres", "SELECT pg_wal_replay_pause()", output)) << output;
    const std::string database = databaseOf(bank.address);
    for (int segment = 0; segment < 2; ++segment) {
        ASSERT_TRUE(pair.sql(pair.primaryFolder(), database, "CREATE TABLE IF NOT EXISTS filler (n int); INSERT INTO filler VALUES (1)", output)) << output;
        ASSERT_TRUE(pair.sql(pair.primaryFolder(), database, "SELECT pg_switch_wal()", output)) << output;
    }
    ChildResult lagging;
    for (int tries = 0; tries < 100 && !has(lagging.out, "备用服务器 standby：重放落后主服务器 "); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lagging = admin(bank.folder.path(), bank.address, {"check"});
    }
    EXPECT_EQ(lagging.exitCode, 1);
    EXPECT_TRUE(has(lagging.out, "备用服务器 standby：重放落后主服务器 ")) << lagging.out;
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), "postgres", "SELECT pg_wal_replay_resume()", output)) << output;

    ASSERT_TRUE(pair.killPrimary());
    ASSERT_TRUE(pair.promote());
    const ChildResult after = runProgram(ATM_FAST_PROGRAM, bank.folder.path(), "123456\n1234\n1\n5\n3\n6\n", envFor(bank.address));
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_TRUE(has(after.out, kDeposited + "5\n")) << after.out;
}

// An address that reaches a standby is never written on: alone, the standby
// is refused as if no server were there, whatever the address asks for;
// listed before the primary, the machine passes over it to the primary; on
// Unix sockets and on TCP alike.
TEST_F(Failover, AStandbyIsNeverWrittenOn) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    // A synchronous standby that commits do not wait for is no safer than
    // none: the check says so.
    const std::string database = databaseOf(bank.address);
    std::string output;
    ASSERT_EQ(admin(bank.folder.path(), bank.address, {"upgrade"}).exitCode, 0);
    EXPECT_EQ(admin(bank.folder.path(), bank.address, {"check"}).exitCode, 0);
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), database, "ALTER DATABASE " + database + " SET synchronous_commit = local",
                         output))
        << output;
    const ChildResult local = admin(bank.folder.path(), bank.address, {"check"});
    EXPECT_EQ(local.exitCode, 1);
    EXPECT_TRUE(has(local.out, kNoSyncStandby)) << local.out;
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), database, "ALTER DATABASE " + database + " RESET synchronous_commit", output))
        << output;
    // A role that may not see the standbys' state is told so, not told all
    // is well.
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), database,
                         "CREATE ROLE teller LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO teller", output))
        << output;
    const std::string teller = "postgresql://teller@/" + database + "?host=" + pair.primaryFolder() +
                               "&port=" + std::to_string(pair.primaryPort());
    const ChildResult hidden = admin(bank.folder.path(), teller, {"check"});
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_TRUE(has(hidden.out, "备用服务器 standby：无权查看其状态（请给银行的数据库角色授予 pg_monitor）\n")) << hidden.out;
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), database, "GRANT pg_monitor TO teller", output)) << output;
    EXPECT_EQ(admin(bank.folder.path(), teller, {"check"}).exitCode, 0);

    const std::string base = "postgresql://atm:SeCrEt-77@/" + database + "?host=";
    const std::string standby = pair.standbyFolder(), primary = pair.primaryFolder();
    const std::string s = std::to_string(pair.standbyPort()), p = std::to_string(pair.primaryPort());
    const std::string tcp = "postgresql://atm:SeCrEt-77@127.0.0.1:" + s;
    struct Row {
        std::string address;
        bool posts;
        std::string refusedHost;  // the host the refusal names
    };
    const Row rows[] = {
        {base + standby + "&port=" + s, false, standby},
        {base + standby + "&port=" + s + "&target_session_attrs=any", false, standby},
        {base + standby + "&port=" + s + "&target_session_attrs=prefer-standby", false, standby},
        {tcp + "/" + database, false, "127.0.0.1"},
        {base + standby + "," + primary + "&port=" + s + "," + p, true, ""},
        {base + standby + "," + primary + "&port=" + s + "," + p + "&target_session_attrs=primary", true, ""},
        {tcp + ",127.0.0.1:" + p + "/" + database, true, ""},
    };
    for (const Row& row : rows) {
        const ChildResult r = runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, bank.folder.path(),
                                         "123456\n1234\n1\n5\n6\n", envFor(row.address));
        EXPECT_EQ(r.exitCode, row.posts ? 0 : 1) << row.address << "\n" << r.err;
        EXPECT_EQ(has(r.out, kDeposited + "5\n"), row.posts) << row.address << "\n" << r.out;
        if (!row.posts) {
            EXPECT_TRUE(has(r.err, "无法连接数据库服务器：host=" + row.refusedHost + " ")) << row.address << "\n" << r.err;
            EXPECT_TRUE(has(r.err, "hot standby") || has(r.err, "read-only")) << row.address << "\n" << r.err;
        }
    }
}

}  // namespace
