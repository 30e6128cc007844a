// The database bank on a primary and its standby: machines carry on after
// the primary's host dies and the standby is promoted, and nothing a screen
// confirmed is lost or posted twice when the standby was synchronous; the
// operator's check names the risk when it was not, or when a standby lags;
// a machine never writes on a standby, asks each server itself whether it
// takes writes (a pooler in front of each server works across a promotion),
// and waits out a failover slower than half a minute.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "childRun.h"
#include "ledger.h"
#include "machine.h"
#include "pgBouncer.h"
#include "pgPair.h"
#include "screenText.h"
#include "skipOrFail.h"
#include "terminal.h"

namespace {

using screenText::kDeposited;
using screenText::kWithdrawn;
using screenText::kBusy;
using screenText::kUnresolved;
using screenText::kNoSyncStandby;

std::vector<std::string> envFor(const std::string& address) {
    return {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + address};
}

ChildResult admin(const std::string& folder, const std::string& address, const std::vector<std::string>& args) {
    std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, folder, "", envFor(address));
}

bool readJournal(const PgPair& pair, const std::string& folder, const std::string& database, JournalOf& journal,
                 std::string& why) {
    std::string rows;
    if (!pair.sql(folder, database, "SELECT machine, kind, amount::text FROM atm_journal", rows)) {
        why = rows;
        return false;
    }
    return journalOf(rows, journal, why);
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

// Asks the server of `folder` `statement` (in `database`) every 50 ms until
// its answer is `expected` (psql's unaligned rows); false after `seconds`,
// with the last answer in `last`.
bool awaitAnswer(const PgPair& pair, const std::string& folder, const std::string& statement,
                 const std::string& expected, int seconds, std::string& last, const std::string& database = "postgres") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        if (pair.sql(folder, database, statement, last) && last == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// The count of the bank's sessions (machines and atm_admin) in a wait of
// this kind on the primary: 'Lock' (a row or transaction lock another holds)
// or 'IPC' with SyncRep (a COMMIT waiting for the standby).
std::string sessionsWaiting(const std::string& condition) {
    return "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm' AND " + condition;
}
const std::string kWaitingForLock = "wait_event_type = 'Lock'";
const std::string kWaitingForStandby = "wait_event = 'SyncRep'";

// Commits on the primary wait until the standby has applied them: with the
// standby's replay paused, every commit from then on is on the standby's
// disk and its reply held back until the primary's host dies.
bool commitsWaitForReplay(const PgPair& pair, std::string& why) {
    return pair.sql(pair.primaryFolder(), "postgres", "ALTER SYSTEM SET synchronous_commit = remote_apply", why) &&
           pair.sql(pair.primaryFolder(), "postgres", "SELECT pg_reload_conf()", why) &&
           awaitAnswer(pair, pair.primaryFolder(), "SHOW synchronous_commit", "remote_apply\n", 20, why);
}

// A bank on a new database of `pair`: the folder of the machines (whose
// account files were imported) and the address. Three accounts unless
// others are given (number, password, balance).
class PairBank {
public:
    bool open(PgPair& pair, std::string& why,
              const std::vector<std::vector<std::string>>& accounts = {
                  {"123456", "1234", "100"}, {"901120", "8888", "50"}, {"158100", "abc", "0"}}) {
        for (const std::vector<std::string>& one : accounts) folder.writeAccount(one[0], one[1], one[2]);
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
        // A machine that ended while it is typed to is seen by its status.
        signal(SIGPIPE, SIG_IGN);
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

    // Commits wait for the standby's replay from the start, which costs
    // nothing while it replays, so that pausing it later holds every commit
    // at once.
    std::string output;
    ASSERT_TRUE(commitsWaitForReplay(pair, output)) << output;

    // Each machine gets the first half of its visits, and the rest only once
    // the standby has stopped replaying: however fast the machines, none
    // finishes before the host dies, and every one has a commit in flight
    // then, or waits for the accounts such a commit holds.
    const int kMachines = 4, kVisits = 14;
    std::vector<std::unique_ptr<Machine>> machines;
    std::vector<std::string> rest;
    for (int m = 0; m < kMachines; ++m) {
        machines.emplace_back(new Machine({ATM_FAST_PROGRAM}, bank.folder.path(), randomVisits(random_, kVisits / 2), envFor(bank.address), true));
        rest.push_back(randomVisits(random_, kVisits - kVisits / 2));
        ASSERT_GT(machines.back()->pid(), 0);
    }
    // The host dies once the crowd is posting.
    bool posting = false;
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!posting && std::chrono::steady_clock::now() < waitUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto& machine : machines) posting = posting || has(machine->screen(), kDeposited) || has(machine->screen(), kWithdrawn);
    }
    ASSERT_TRUE(posting) << "no machine posted within 60 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(random_() % 300));
    // The moment that makes a lost reply a question: commits that the
    // standby holds but whose replies have not reached their machines.
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), "postgres", "SELECT pg_wal_replay_pause()", output)) << output;
    for (int m = 0; m < kMachines; ++m) {
        ASSERT_TRUE(machines[m]->type(rest[m])) << "machine " << m << " ended before the kill";
        machines[m]->endInput();
    }
    // Each machine's commit waits for the standby, or its locking statement
    // for the accounts such a commit still holds.
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(),
                            sessionsWaiting("(" + kWaitingForStandby + " OR " + kWaitingForLock + ")"),
                            std::to_string(kMachines) + "\n", 60, output))
        << "machines waiting for the standby or for a lock: " << output;
    for (int m = 0; m < kMachines; ++m) ASSERT_TRUE(machines[m]->running()) << "machine " << m << " ended before the kill";
    ASSERT_TRUE(pair.killPrimary());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pair.promote());

    decimal::Total expected = start;
    std::map<std::string, Confirmed> screens;
    // The promoted standby takes writes within seconds; a machine still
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
    EXPECT_EQ(journalDiffers(journal, screens), "");

    // The new primary stands alone: the check says so. It names no posting
    // in doubt: every machine showed every answer, and removed its records
    // by commits the standby held.
    const ChildResult alone = admin(bank.folder.path(), bank.address, {"check"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(has(alone.out, "host=" + pair.standbyFolder() + " ")) << alone.out;
    EXPECT_TRUE(has(alone.out, kNoSyncStandby)) << alone.out;
    EXPECT_FALSE(has(alone.out, kUnresolved)) << alone.out;
}

// What an English screen said, in order: W a wrong password, C the card
// confiscated, K a kept card refused, P the password changed, E the card
// returned, B and the balance shown.
std::string verdictsOn(const std::string& screen) {
    const std::pair<std::string, std::string> marks[] = {
        {"W", "    [Error] Wrong password. Please try again!"},
        {"C", "    [Error] Sorry, the password was wrong 3 times. Your card has been confiscated! "},
        {"K", "    [Error] This card has been confiscated. Please contact the bank!"},
        {"P", "    Your password has been changed."},
        {"E", "    Your card has been returned."},
        {"B", "    Your balance is: "},
    };
    std::map<std::size_t, std::string> found;
    for (const auto& mark : marks) {
        for (std::size_t at = screen.find(mark.second); at != std::string::npos; at = screen.find(mark.second, at + 1)) {
            std::string verdict = mark.first;
            if (mark.first == "B") {
                const std::size_t from = at + mark.second.size();
                verdict += screen.substr(from, screen.find('\n', from) - from);
            }
            found[at] = verdict;
        }
    }
    std::string verdicts;
    for (const auto& one : found) verdicts += one.second;
    return verdicts;
}

std::vector<std::string> englishFor(const std::string& address) {
    return {"PATH=/usr/bin:/bin", "LC_ALL=en_US.UTF-8", "ATM_BANK=" + address};
}

// A program run to its end: atm_admin with `args`, or a machine when there
// are none. What it must answer: a machine's verdicts (verdictsOn), or
// atm_admin's exit status.
struct ProgramRun {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string answer;
};

std::string answerOf(const ProgramRun& run, int status, const std::string& screen) {
    if (!run.args.empty()) return std::to_string(status);
    return status == 0 ? verdictsOn(screen) : "exit " + std::to_string(status) + ": " + verdictsOn(screen);
}

// The program of a run: atm_admin with its arguments, or a machine.
std::vector<std::string> commandOf(const ProgramRun& run) {
    if (run.args.empty()) return {ATM_FAST_PROGRAM};
    std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
    command.insert(command.end(), run.args.begin(), run.args.end());
    return command;
}

void runAll(const PairBank& bank, const std::vector<ProgramRun>& runs) {
    for (const ProgramRun& run : runs) {
        std::vector<std::string> command = commandOf(run);
        if (run.args.empty()) command.insert(command.begin(), {"/usr/bin/timeout", "60"});
        const ChildResult r = runCommand(command, bank.folder.path(), run.input, englishFor(bank.address));
        EXPECT_EQ(answerOf(run, r.exitCode, r.out), run.answer) << run.name << "\n" << r.out << r.err;
    }
}

// Sessions of psql on the primary that each hold a lock in an open
// transaction, named by their application_name, until ended or until the
// primary dies.
class Holders {
public:
    explicit Holders(const PgPair& pair, std::string database) : pair_(pair), database_(std::move(database)) {}
    ~Holders() {
        std::string output;
        if (!threads_.empty()) {
            pair_.sql(pair_.primaryFolder(), "postgres",
                      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name LIKE 'holder_%'",
                      output);
        }
        for (std::thread& one : threads_) one.join();
    }
    // Takes the lock of `statement` as `name`; true once it is held.
    bool hold(const std::string& name, const std::string& statement, std::string& why) {
        threads_.emplace_back([this, name, statement] {
            std::string output;
            pair_.sql(pair_.primaryFolder(), database_,
                      "SET application_name = '" + name + "'; BEGIN; " + statement + "; SELECT pg_sleep(120)", output);
        });
        return awaitAnswer(pair_, pair_.primaryFolder(),
                           "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + name +
                               "' AND wait_event = 'PgSleep'",
                           "1\n", 30, why);
    }
    // Ends the session of `name`: its transaction rolls back, its lock is free.
    bool end(const std::string& name, std::string& why) {
        return pair_.sql(pair_.primaryFolder(), "postgres",
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + name + "'",
                         why);
    }

private:
    const PgPair& pair_;
    std::string database_;
    std::vector<std::thread> threads_;
};

// Tries, kept cards, password changes and the operator's writes across the
// death of the primary's host and the promote of its synchronous standby.
// Each write confirmed before holds after: two wrong tries and one more
// keep the card; a kept card stays kept; a changed password logs in and the
// old one is a wrong try; an opened account and a released card are there.
// Each write in flight at the moment (a deposit among them) is decided
// exactly, whether its COMMIT was on the standby with its reply lost
// ("held") or its transaction still open (blocked by another session's lock
// until the host died): its screen or exit status says done, and it counts
// once.
TEST_F(Failover, EveryOtherWriteOutlivesThePrimary) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    const std::vector<std::vector<std::string>> accounts = {
        {"111111", "p1", "0"},  {"222222", "p2", "0"},   {"333333", "old3", "0"}, {"555555", "old5", "0"},
        {"666666", "p6", "0"},  {"777777", "p7", "0"},   {"888888", "p8", "0"},   {"101010", "old10", "0"},
        {"121212", "p12", "0"}, {"131313", "old13", "0"}, {"151515", "p15", "0"}};
    ASSERT_TRUE(bank.open(pair, why, accounts)) << why;
    std::string output;
    ASSERT_TRUE(commitsWaitForReplay(pair, output)) << output;

    runAll(bank, {
        {"two wrong tries", {}, "111111\nw1\nw2\n", "WW"},
        {"a card kept", {}, "222222\nw1\nw2\nw3\n", "WWWC"},
        {"a password changed at the machine", {}, "333333\nold3\n5\nold3\nnew3\nnew3\n6\n", "PE"},
        {"open", {"open", "444444", "7"}, "pw4\npw4\n", "0"},
        {"passwd", {"passwd", "555555"}, "new5\nnew5\n", "0"},
        {"a card kept for release", {}, "666666\nw1\nw2\nw3\n", "WWWC"},
        {"release", {"release", "666666"}, "", "0"},
        {"a wrong try before the held one", {}, "777777\nw1\n", "W"},
        {"a wrong try before the open one", {}, "888888\nw1\n", "W"},
        {"a card kept for the release in flight", {}, "121212\nw1\nw2\nw3\n", "WWWC"},
    });
    if (HasFailure()) return;

    // The writes in flight: each is blocked by a lock another session holds
    // on the row it writes, all at once; then the standby stops replaying
    // and the held ones are let go, so that each COMMIT waits for the standby.
    struct InFlight {
        ProgramRun run;
        bool held;
        std::string lock;
        std::string first, prompt;  // for a machine: typed before the lock is taken, and its last prompt
    };
    const std::vector<InFlight> inFlight = {
        {{"a wrong try, held", {}, "777777\nw2\n", "W"}, true,
         "SELECT 1 FROM atm_tries WHERE number = '777777' FOR UPDATE", "", ""},
        {{"a wrong try, open", {}, "888888\nw2\n", "W"}, false,
         "SELECT 1 FROM atm_tries WHERE number = '888888' FOR UPDATE", "", ""},
        {{"open, held", {"open", "141414", "9"}, "pw14\npw14\n", "0"}, true,
         "INSERT INTO atm_accounts (number, password, balance) VALUES ('141414', 'x', 0)", "", ""},
        {{"passwd, open", {"passwd", "101010"}, "new10\nnew10\n", "0"}, false,
         "SELECT 1 FROM atm_accounts WHERE number = '101010' FOR UPDATE", "", ""},
        {{"release, held", {"release", "121212"}, "", "0"}, true,
         "SELECT 1 FROM atm_kept_cards WHERE number = '121212' FOR UPDATE", "", ""},
        {{"a password change, held", {}, "new13\n", "P"}, true,
         "SELECT 1 FROM atm_accounts WHERE number = '131313' FOR UPDATE", "131313\nold13\n5\nold13\nnew13\n",
         "Please enter your new password again: "},
        {{"a deposit, held", {}, "5\n3\n", "B5B5"}, true,
         "SELECT 1 FROM atm_accounts WHERE number = '151515' FOR UPDATE", "151515\np15\n1\n",
         "Please enter the amount to deposit: "},
    };
    const std::string database = databaseOf(bank.address);
    std::vector<std::unique_ptr<Machine>> writers;
    Holders holders(pair, database);
    int held = 0;
    for (std::size_t i = 0; i < inFlight.size(); ++i) {
        const InFlight& one = inFlight[i];
        // The lock is taken before the program starts (atm_admin release
        // writes at once), or once a machine has come to its last prompt.
        const std::string holder = "holder_" + std::to_string(i);
        if (one.prompt.empty()) {
            ASSERT_TRUE(holders.hold(holder, one.lock, why)) << one.run.name << ": " << why;
        }
        writers.emplace_back(new Machine(commandOf(one.run), bank.folder.path(), one.first, englishFor(bank.address), true));
        ASSERT_GT(writers.back()->pid(), 0);
        if (!one.prompt.empty()) {
            ASSERT_TRUE(writers.back()->shows(one.prompt, 30)) << one.run.name << "\n" << writers.back()->screen();
            ASSERT_TRUE(holders.hold(holder, one.lock, why)) << one.run.name << ": " << why;
        }
        ASSERT_TRUE(writers.back()->type(one.run.input)) << one.run.name;
        writers.back()->endInput();
        held += one.held ? 1 : 0;
    }
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(), sessionsWaiting(kWaitingForLock),
                            std::to_string(inFlight.size()) + "\n", 60, output))
        << "writes waiting for a lock: " << output << [&] {
               std::string sessions;
               pair.sql(pair.primaryFolder(), "postgres",
                        "SELECT application_name, state, wait_event_type, wait_event, left(query, 60) FROM pg_stat_activity",
                        sessions);
               return sessions;
           }();
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), "postgres", "SELECT pg_wal_replay_pause()", output)) << output;
    for (std::size_t i = 0; i < inFlight.size(); ++i) {
        if (inFlight[i].held) {
            ASSERT_TRUE(holders.end("holder_" + std::to_string(i), output)) << output;
        }
    }
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(), sessionsWaiting(kWaitingForStandby),
                            std::to_string(held) + "\n", 60, output))
        << "commits waiting for the standby: " << output;
    // Those commits are on the standby's disk before the host dies.
    std::string written;
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), "postgres", "SELECT pg_current_wal_flush_lsn()", written)) << written;
    written.pop_back();
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(),
                            "SELECT flush_lsn >= '" + written + "' FROM pg_stat_replication", "t\n", 30, output))
        << output;
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(), sessionsWaiting(kWaitingForLock),
                            std::to_string(inFlight.size() - static_cast<std::size_t>(held)) + "\n", 30, output))
        << "open writes waiting for a lock: " << output;
    ASSERT_TRUE(pair.killPrimary());
    ASSERT_TRUE(pair.promote());

    // The promoted standby takes writes within seconds; a machine or
    // atm_admin still running well after that is stuck.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    for (std::size_t i = 0; i < inFlight.size(); ++i) {
        const int status = writers[i]->finish(until);
        EXPECT_EQ(answerOf(inFlight[i].run, status, writers[i]->screen()), inFlight[i].run.answer)
            << inFlight[i].run.name << "\n" << writers[i]->screen();
    }

    runAll(bank, {
        {"two wrong tries, and a third", {}, "111111\nw3\n\n111111\n", "WCK"},
        {"a card kept", {}, "222222\n", "K"},
        {"a password changed at the machine", {}, "333333\nold3\n\n333333\nnew3\n6\n", "WE"},
        {"open", {}, "444444\npw4\n3\n6\n", "B7E"},
        {"passwd", {}, "555555\nold5\n\n555555\nnew5\n6\n", "WE"},
        {"release", {}, "666666\np6\n6\n", "E"},
        {"a wrong try, held", {}, "777777\nw3\n\n777777\n", "WCK"},
        {"a wrong try, open", {}, "888888\nw3\n\n888888\n", "WCK"},
        {"open, held", {}, "141414\npw14\n3\n6\n", "B9E"},
        {"passwd, open", {}, "101010\nold10\n\n101010\nnew10\n6\n", "WE"},
        {"release, held", {}, "121212\np12\n6\n", "E"},
        {"a password change, held", {}, "131313\nold13\n\n131313\nnew13\n6\n", "WE"},
        {"a deposit, held", {}, "151515\np15\n3\n6\n", "B5E"},
    });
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
// listed before the primary (in the address or in its service file), the
// machine passes over it to the primary; on Unix sockets and on TCP alike.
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
        // The hosts of a service file, the standby's first.
        {"postgresql://atm:SeCrEt-77@/" + database + "?service=pair", true, ""},
    };
    const std::string services = bank.folder.path() + "/services";
    std::ofstream(services) << "[pair]\nhost=" << standby << "," << primary << "\nport=" << s << "," << p << "\n";
    for (const Row& row : rows) {
        std::vector<std::string> environment = envFor(row.address);
        environment.push_back("PGSERVICEFILE=" + services);
        const ChildResult r = runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, bank.folder.path(),
                                         "123456\n1234\n1\n5\n6\n", environment);
        EXPECT_EQ(r.exitCode, row.posts ? 0 : 1) << row.address << "\n" << r.err;
        EXPECT_EQ(has(r.out, kDeposited + "5\n"), row.posts) << row.address << "\n" << r.out;
        if (!row.posts) {
            EXPECT_TRUE(has(r.err, "无法连接数据库服务器：host=" + row.refusedHost + " ")) << row.address << "\n" << r.err;
            EXPECT_TRUE(has(r.err, "hot standby") || has(r.err, "read-only")) << row.address << "\n" << r.err;
        }
    }
}

// An address of hosts, in order, on the database of `address`.
std::string addressOf(const std::string& address, const std::string& hosts, const std::string& ports,
                      const std::string& more = "") {
    return "postgresql://atm:SeCrEt-77@/" + databaseOf(address) + "?host=" + hosts + "&port=" + ports + more;
}

std::string balanceOn(const PgPair& pair, const std::string& folder, const std::string& address) {
    std::string balance;
    pair.sql(folder, databaseOf(address), "SELECT balance FROM atm_accounts WHERE number = '123456'", balance);
    return balance;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A COMMIT waits for the synchronous standby, which is down, and the
// operator ends that wait: cancelled, the server answers the COMMIT done with
// a warning that it is committed on the primary only; terminated, it ends the
// connection, and the write is found committed after reconnecting. Either way
// the machine shows nothing until a later commit of its own has been
// acknowledged by the standby. The standby back, the write is confirmed once;
// the primary's host dead and the standby promoted without it, the machine
// makes the write there or names it as in doubt: never a confirmation the
// bank does not hold.
enum class EndedWrite { deposit, password, passwd };  // a deposit of 10, a password change, atm_admin passwd
// What follows: the standby comes back; the primary's host dies and the
// standby is promoted; the standby stays down beyond the program's wait.
enum class EndedThen { standbyBack, failover, standbyDown };

struct EndedWait {
    const char* name;
    const char* end;  // the operator's function: pg_cancel_backend or pg_terminate_backend
    EndedThen then;
    EndedWrite write;
};

// A failing row is named by its name.
void PrintTo(const EndedWait& row, std::ostream* out) { *out << row.name; }

class EndedSyncWait : public Failover, public ::testing::WithParamInterface<EndedWait> {};

// The process id of the bank's session whose COMMIT waits for the standby,
// once there is one other than `other`; "" after 30 s.
std::string syncWaiter(const PgPair& pair, const std::string& other) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        std::string pid;
        if (pair.sql(pair.primaryFolder(), "postgres",
                     "SELECT pid FROM pg_stat_activity WHERE application_name = 'atm' AND " + kWaitingForStandby,
                     pid) &&
            !pid.empty() && pid != other) {
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return "";
}

// A PgBouncer in transaction pooling in front of each server, the machine
// given both poolers (the primary's first). The standby's pooler has served a
// reader, so it tells every client the standby's startup parameters, a
// standby's, and goes on telling them after the promote; the primary's goes
// on telling a primary's after its server died. A visit carries on across the
// death of the primary's host and the promote (the busy notice meanwhile)
// through the other pooler, exactly; nothing was written on the standby
// before it was promoted.
TEST_F(Failover, APoolerPerServerCarriesAVisitAcrossAPromotion) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    PgBouncer first, second;
    if (!first.start(pair.primaryFolder(), why, "transaction", 2, pair.primaryPort()) ||
        !second.start(pair.standbyFolder(), why, "transaction", 2, pair.standbyPort())) {
        ATM_SKIP_OR_FAIL_IN_CI(why);
    }
    const ChildResult reader = runCommand({pair.clientProgram("psql"), "-X", "-h", second.folder(), "-p", "6432", "-U",
                                           "atm", "-d", databaseOf(bank.address), "-c", "SELECT 1"},
                                          bank.folder.path(), "", envFor(bank.address));
    ASSERT_EQ(reader.exitCode, 0) << reader.out << reader.err;

    std::vector<std::string> env =
        envFor(addressOf(bank.address, first.folder() + "," + second.folder(), "6432", "&target_session_attrs=read-write"));
    env.push_back("ATM_BANK_WAIT=90");
    Machine machine({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n1\n5\n", env, true);
    ASSERT_TRUE(machine.shows(kDeposited + "5\n", 30)) << machine.screen();
    ASSERT_TRUE(pair.killPrimary());
    ASSERT_TRUE(machine.type("1\n7\n"));
    ASSERT_TRUE(machine.shows(kBusy, 30)) << machine.screen();
    ASSERT_TRUE(pair.promote());
    ASSERT_TRUE(machine.type("3\n6\n"));
    machine.endInput();
    EXPECT_EQ(machine.finish(std::chrono::steady_clock::now() + std::chrono::seconds(100)), 0) << machine.screen();
    EXPECT_TRUE(has(machine.screen(), kDeposited + "7\n")) << machine.screen();
    EXPECT_EQ(balanceOn(pair, pair.standbyFolder(), bank.address), "112\n");
    std::string journal;
    ASSERT_TRUE(pair.sql(pair.standbyFolder(), databaseOf(bank.address),
                         "SELECT string_agg(amount::text, ',' ORDER BY amount) FROM atm_journal", journal));
    EXPECT_EQ(journal, "5,7\n");
    const std::string log = fileText(pair.standbyFolder() + "/log");
    EXPECT_FALSE(has(log, "read-only transaction")) << log;
}

// The standby down and no operator at hand: a deposit's COMMIT waits for it
// holding the account's lock, the machine's wait for the reply ends, and its
// look for the deposit on a new connection waits for that lock again and
// again. The machine ends after its wait for a server, naming the deposit as
// maybe posted; another machine on the same card, whose deposit waits for the
// same lock, ends after its wait too. Neither waits for the lock for ever,
// and neither shows a deposit.
TEST_F(Failover, WritesBehindACommitWaitingForAStandbyThatIsDownEndAfterTheWait) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    std::vector<std::string> environment = envFor(bank.address);
    environment.push_back("ATM_BANK_WAIT=8");
    environment.push_back("ATM_BANK_REPLY_WAIT=6");
    const std::string firstErr = bank.folder.path() + "/first", secondErr = bank.folder.path() + "/second";
    Machine first({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n", environment, true, firstErr);
    Machine second({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n", environment, true, secondErr);
    ASSERT_TRUE(first.shows("请输入操作数字编号", 30)) << first.screen();
    ASSERT_TRUE(second.shows("请输入操作数字编号", 30)) << second.screen();
    ASSERT_TRUE(pair.stopStandby());
    first.type("1\n10\n6\n");
    first.endInput();
    ASSERT_NE(syncWaiter(pair, ""), "");
    second.type("1\n5\n6\n");
    second.endInput();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    EXPECT_EQ(first.finish(until), 1) << "killed at 90 s when not 1";
    EXPECT_EQ(second.finish(until), 1) << "killed at 90 s when not 1";
    EXPECT_TRUE(has(fileText(firstErr), "最后一笔交易可能已入账，也可能没有；")) << fileText(firstErr);
    EXPECT_TRUE(has(fileText(secondErr), "数据库服务器在 8 秒内没有恢复连接：")) << fileText(secondErr);
    EXPECT_FALSE(has(first.screen() + second.screen(), kDeposited)) << first.screen() << second.screen();
}

// A failover slower than half a minute (a manager's default timings): a
// machine left to its default wait keeps the busy notice on the screen and
// carries on once the standby is promoted, 35 s after it lost the primary.
TEST_F(Failover, AMachineWaitsOutASlowFailover) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    Machine machine({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n1\n5\n", envFor(bank.address), true);
    ASSERT_TRUE(machine.shows(kDeposited + "5\n", 30)) << machine.screen();
    ASSERT_TRUE(pair.killPrimary());
    ASSERT_TRUE(machine.type("1\n7\n"));
    ASSERT_TRUE(machine.shows(kBusy, 30)) << machine.screen();
    std::this_thread::sleep_for(std::chrono::seconds(32));
    ASSERT_TRUE(machine.running()) << machine.screen();
    ASSERT_TRUE(pair.promote());
    ASSERT_TRUE(machine.type("6\n"));
    machine.endInput();
    EXPECT_EQ(machine.finish(std::chrono::steady_clock::now() + std::chrono::seconds(60)), 0) << machine.screen();
    EXPECT_TRUE(has(machine.screen(), kDeposited + "7\n")) << machine.screen();
    EXPECT_EQ(balanceOn(pair, pair.standbyFolder(), bank.address), "112\n");
}

// Hosts that take no writes, listed before the primary, are passed over,
// whatever the address's target_session_attrs: a standby, a pooler in front
// of a standby, and, once the standby is promoted, the old primary made
// read-only by default. A machine in the middle of a visit on the primary
// when it turns read-only goes on to the promoted standby (no server error).
TEST_F(Failover, HostsThatTakeNoWritesArePassedOver) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    PgBouncer pooler;
    if (!pooler.start(pair.standbyFolder(), why, "transaction", 2, pair.standbyPort())) ATM_SKIP_OR_FAIL_IN_CI(why);
    const std::string primary = pair.primaryFolder(), standby = pair.standbyFolder();
    const std::string p = std::to_string(pair.primaryPort()), s = std::to_string(pair.standbyPort());
    struct Row {
        const char* name;
        std::string hosts, ports;
    };
    int deposits = 0;
    const auto passOver = [&](const Row& row) {
        for (const std::string more : {"", "&target_session_attrs=read-write"}) {
            std::vector<std::string> env = envFor(addressOf(bank.address, row.hosts, row.ports, more));
            env.push_back("ATM_BANK_WAIT=10");
            const ChildResult r = runCommand({"/usr/bin/timeout", "30", ATM_FAST_PROGRAM}, bank.folder.path(),
                                             "123456\n1234\n1\n5\n6\n", env);
            EXPECT_EQ(r.exitCode, 0) << row.name << more << "\n" << r.err;
            EXPECT_TRUE(has(r.out, kDeposited + "5\n")) << row.name << more << "\n" << r.out;
            deposits += 5;
        }
    };
    for (const Row& row : {Row{"a standby", standby + "," + primary, s + "," + p},
                           Row{"a pooler in front of a standby", pooler.folder() + "," + primary, "6432," + p}}) {
        passOver(row);
    }

    std::vector<std::string> env = envFor(addressOf(bank.address, primary + "," + standby, p + "," + s));
    env.push_back("ATM_BANK_WAIT=20");
    Machine machine({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n1\n5\n", env, true);
    ASSERT_TRUE(machine.shows(kDeposited + "5\n", 30)) << machine.screen();
    std::string output;
    ASSERT_TRUE(pair.promote());
    ASSERT_TRUE(pair.sql(primary, "postgres", "ALTER SYSTEM SET default_transaction_read_only = on", output)) << output;
    ASSERT_TRUE(pair.sql(primary, "postgres", "SELECT pg_reload_conf()", output)) << output;
    ASSERT_TRUE(awaitAnswer(pair, primary, "SHOW default_transaction_read_only", "on\n", 20, output)) << output;
    ASSERT_TRUE(machine.type("1\n7\n6\n"));
    machine.endInput();
    EXPECT_EQ(machine.finish(std::chrono::steady_clock::now() + std::chrono::seconds(60)), 0) << machine.screen();
    EXPECT_TRUE(has(machine.screen(), kDeposited + "7\n")) << machine.screen();

    passOver({"a read-only server", primary + "," + standby, p + "," + s});
    EXPECT_EQ(balanceOn(pair, standby, bank.address), std::to_string(100 + 5 + 7 + deposits) + "\n");
}

// No server takes writes for the machine's wait (the primary's host died, the
// standby is never promoted): the fatal text names each host with its own
// reason, as does the refusal of a machine that starts then. A pooler in
// front of the dead primary holds the question of the server's role (until
// its own retry of the server, 15 s): it is given up after the connection's
// own timeout.
TEST_F(Failover, TheFatalTextNamesEveryHostsReason) {
    PgPair pair;
    std::string why;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    PgBouncer pooler;
    if (!pooler.start(pair.primaryFolder(), why, "transaction", 2, pair.primaryPort())) ATM_SKIP_OR_FAIL_IN_CI(why);
    const ChildResult reader = runCommand({pair.clientProgram("psql"), "-X", "-h", pooler.folder(), "-p", "6432", "-U",
                                           "atm", "-d", databaseOf(bank.address), "-c", "SELECT 1"},
                                          bank.folder.path(), "", envFor(bank.address));
    ASSERT_EQ(reader.exitCode, 0) << reader.out << reader.err;
    const std::string p = std::to_string(pair.primaryPort()), s = std::to_string(pair.standbyPort());
    std::vector<std::string> env = envFor(addressOf(bank.address, pair.primaryFolder() + "," + pooler.folder() + "," +
                                                                      pair.standbyFolder(),
                                                    p + ",6432," + s));
    env.push_back("ATM_BANK_WAIT=3");
    TerminalRun machine(ATM_FAST_PROGRAM, bank.folder.path(), env);
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    ASSERT_TRUE(pair.killPrimary());
    machine.type("1\r5\r");
    const std::string database = databaseOf(bank.address);
    const std::string refused = "connection to server on socket \"" + pair.primaryFolder() + "/.s.PGSQL." + p +
                                "\" failed: ";
    const std::string held = "host=" + pooler.folder() + " port=6432 dbname=" + database +
                             ": no reply from the server within 5 s\n";
    const std::string standby =
        "host=" + pair.standbyFolder() + " port=" + s + " dbname=" + database + ": server is in hot standby mode\n";
    EXPECT_TRUE(machine.waitFor("数据库服务器在 3 秒内没有恢复连接：", 60000)) << machine.screen();
    EXPECT_TRUE(machine.waitFor(refused, 5000)) << machine.screen();
    EXPECT_TRUE(machine.waitFor(held, 5000)) << machine.screen();
    EXPECT_TRUE(machine.waitFor(standby, 5000)) << machine.screen();
    machine.type("\r");
    machine.waitExit();

    const ChildResult r = runProgram(ATM_FAST_PROGRAM, bank.folder.path(), "123456\n1234\n3\n6\n", env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "无法连接数据库服务器：")) << r.err;
    EXPECT_TRUE(has(r.err, refused) && has(r.err, "host=" + pooler.folder() + " port=6432 ") && has(r.err, standby))
        << r.err;
}

TEST_P(EndedSyncWait, ConfirmsOnlyWhatTheStandbyHolds) {
    const EndedWait& row = GetParam();
    PgPair pair;
    std::string why, output;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    const std::string database = databaseOf(bank.address);
    const std::string errPath = bank.folder.path() + "-" + row.name + ".err";
    const bool passwd = row.write == EndedWrite::passwd, deposit = row.write == EndedWrite::deposit;
    // A standby that stays down is waited for 3 s from the first loss (each
    // reply 6 s at most): then the program gives up on the write.
    std::vector<std::string> env = englishFor(bank.address);
    if (row.then == EndedThen::standbyDown) {
        env.push_back("ATM_BANK_WAIT=3");
        env.push_back("ATM_BANK_REPLY_WAIT=6");
    }
    // A machine logs in and comes to the write's last prompt while the
    // standby is up; atm_admin is started once it is down.
    std::unique_ptr<Machine> machine;
    if (!passwd) {
        machine.reset(new Machine({ATM_FAST_PROGRAM}, bank.folder.path(),
                                  deposit ? "123456\n1234\n1\n" : "123456\n1234\n5\n1234\nnew7\n", env, true, errPath));
        ASSERT_GT(machine->pid(), 0);
        const std::string prompt =
            deposit ? "Please enter the amount to deposit: " : "Please enter your new password again: ";
        ASSERT_TRUE(machine->shows(prompt, 30)) << machine->screen();
    }
    ASSERT_TRUE(pair.stopStandby());
    if (passwd) {
        machine.reset(new Machine({ATM_ADMIN_PROGRAM, "passwd", "123456"}, bank.folder.path(), "new7\nnew7\n", env,
                                  false, errPath));
    } else {
        ASSERT_TRUE(machine->type(deposit ? "10\n" : "new7\n"));
    }
    const std::string first = syncWaiter(pair, "");
    ASSERT_FALSE(first.empty()) << "no COMMIT waits for the standby\n" << machine->screen();
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), "postgres", "SELECT " + std::string(row.end) + "(" + first + ")", output))
        << output;
    // The program makes sure of its write by a commit of its own, which
    // waits for the standby as well; until then it confirms nothing.
    const std::string second = syncWaiter(pair, first);
    const std::string done = deposit ? "Deposited: 10" : "Your password has been changed.";
    ASSERT_FALSE(second.empty()) << "the write was not made sure of\n" << machine->screen() << fileText(errPath);
    if (passwd) {
        EXPECT_TRUE(machine->running()) << "atm_admin passwd ended before its write was sure";
    } else {
        EXPECT_FALSE(has(machine->screen(), done)) << machine->screen();
    }

    const bool failover = row.then == EndedThen::failover;
    if (failover) {
        ASSERT_TRUE(pair.killPrimary());
        ASSERT_TRUE(pair.startStandby());
        ASSERT_TRUE(pair.promote());
    } else if (row.then == EndedThen::standbyBack) {
        ASSERT_TRUE(pair.startStandby());
    }
    const std::string server = failover ? pair.standbyFolder() : pair.primaryFolder();
    bool confirmed = false;
    int status = -1;
    if (passwd) {
        status = machine->finish(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        confirmed = status == 0;
    } else {
        // Shown, or the machine ended without it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!has(machine->screen(), done) && machine->running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        confirmed = has(machine->screen(), done);
        ASSERT_TRUE(machine->type("6\n") || !confirmed);
        machine->endInput();
        status = machine->finish(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    }
    const std::string screen = machine->screen(), err = fileText(errPath);
    std::remove(errPath.c_str());
    if (!confirmed) {
        // Only a failover or a standby gone for good may leave it unsure:
        // the program then says so, naming the write.
        EXPECT_NE(row.then, EndedThen::standbyBack) << screen << err;
        EXPECT_EQ(status, 1) << screen;
        EXPECT_TRUE(has(err, "may or may not have been posted")) << err;
        return;
    }
    EXPECT_EQ(status, 0) << screen << err;
    EXPECT_NE(row.then, EndedThen::standbyDown) << "confirmed while the standby was down\n" << screen;
    if (!deposit) {
        // The new password opens the account on the server that holds the bank.
        const ChildResult r = runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, bank.folder.path(),
                                         "123456\nnew7\n3\n6\n", englishFor(bank.address));
        EXPECT_EQ(verdictsOn(r.out), "B100E") << r.out << r.err;
        return;
    }
    EXPECT_TRUE(has(screen, "Deposited: 10\n    Your balance is: 110")) << screen;
    ASSERT_TRUE(pair.sql(server, database,
                         "SELECT a.balance::text, (SELECT count(*) FROM atm_journal WHERE kind = 'deposit')"
                         " FROM atm_accounts a WHERE number = '123456'",
                         output))
        << output;
    EXPECT_EQ(output, "110|1\n") << "the confirmed deposit is not in the bank exactly once";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndedSyncWait,
    ::testing::Values(
        EndedWait{"DepositCancelledStandbyBack", "pg_cancel_backend", EndedThen::standbyBack, EndedWrite::deposit},
        EndedWait{"DepositTerminatedStandbyBack", "pg_terminate_backend", EndedThen::standbyBack, EndedWrite::deposit},
        EndedWait{"DepositCancelledFailover", "pg_cancel_backend", EndedThen::failover, EndedWrite::deposit},
        EndedWait{"DepositTerminatedFailover", "pg_terminate_backend", EndedThen::failover, EndedWrite::deposit},
        EndedWait{"DepositCancelledStandbyDown", "pg_cancel_backend", EndedThen::standbyDown, EndedWrite::deposit},
        EndedWait{"PasswordCancelledStandbyBack", "pg_cancel_backend", EndedThen::standbyBack, EndedWrite::password},
        EndedWait{"PasswordTerminatedFailover", "pg_terminate_backend", EndedThen::failover, EndedWrite::password},
        EndedWait{"PasswdCancelledStandbyBack", "pg_cancel_backend", EndedThen::standbyBack, EndedWrite::passwd},
        EndedWait{"PasswdTerminatedFailover", "pg_terminate_backend", EndedThen::failover, EndedWrite::passwd},
        EndedWait{"PasswdTerminatedStandbyDown", "pg_terminate_backend", EndedThen::standbyDown, EndedWrite::passwd}),
    [](const ::testing::TestParamInfo<EndedWait>& info) { return std::string(info.param.name); });

// Another machine's deposit is committed on the primary only (its wait for
// the stopped standby cancelled by the operator, and its machine still
// making sure of it): a balance query on the same card shows no balance the
// standby does not hold. It waits, busy, until the standby is back.
TEST_F(Failover, ABalanceShownIsOnTheStandbyToo) {
    PgPair pair;
    std::string why, output;
    ASSERT_TRUE(pair.create(true, why)) << why;
    PairBank bank;
    ASSERT_TRUE(bank.open(pair, why)) << why;
    const std::vector<std::string> env = englishFor(bank.address);
    Machine depositor({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n1\n", env, true);
    Machine asker({ATM_FAST_PROGRAM}, bank.folder.path(), "123456\n1234\n", env, true);
    ASSERT_TRUE(depositor.shows("Please enter the amount to deposit: ", 30)) << depositor.screen();
    ASSERT_TRUE(asker.shows("Please enter the number of a service: ", 30)) << asker.screen();
    ASSERT_TRUE(pair.stopStandby());
    ASSERT_TRUE(depositor.type("10\n"));
    const std::string waiter = syncWaiter(pair, "");
    ASSERT_FALSE(waiter.empty()) << depositor.screen();
    ASSERT_TRUE(pair.sql(pair.primaryFolder(), "postgres", "SELECT pg_cancel_backend(" + waiter + ")", output)) << output;
    // The cancelled COMMIT ends, and its deposit is seen on the primary.
    ASSERT_TRUE(awaitAnswer(pair, pair.primaryFolder(),
                            "SELECT balance FROM atm_accounts WHERE number = '123456'", "110\n", 30, output, databaseOf(bank.address)))
        << output;
    ASSERT_TRUE(asker.type("3\n"));
    // The query waits for the standby as the deposit's machine does.
    EXPECT_TRUE(asker.shows("The bank is busy", 30)) << asker.screen();
    EXPECT_FALSE(has(asker.screen(), "Your balance is: ")) << asker.screen();
    ASSERT_TRUE(pair.startStandby());
    EXPECT_TRUE(asker.shows("Your balance is: 110", 60)) << asker.screen();
    EXPECT_TRUE(depositor.shows("Deposited: 10", 60)) << depositor.screen();
    for (Machine* machine : {&depositor, &asker}) {
        machine->type("6\n");
        machine->endInput();
        EXPECT_EQ(machine->finish(std::chrono::steady_clock::now() + std::chrono::seconds(60)), 0) << machine->screen();
    }
}

}  // namespace
