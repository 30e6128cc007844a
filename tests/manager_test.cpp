// The database bank behind a real failover manager: a pg_auto_failover
// monitor and two nodes with its default timings. A crowd of machines posts
// across the death of the primary's host, which the monitor fails over on
// its own; the machines are given the formation's address, or a PgBouncer
// in front of each node. Every posting a screen confirmed is in the bank
// exactly once, the total is the confirmations', check finds nothing in
// doubt, and the old primary, run again, rejoins as the secondary.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "childRun.h"
#include "ledger.h"
#include "machine.h"
#include "pgAutoFailover.h"
#include "pgBouncer.h"
#include "screenText.h"
#include "skipOrFail.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> envFor(const std::string& address, const std::string& language = "C.UTF-8") {
    return {"PATH=/usr/bin:/bin", "LC_ALL=" + language, "ATM_BANK=" + address};
}

ChildResult admin(const std::string& folder, const std::string& address, const std::vector<std::string>& args) {
    std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, folder, "", envFor(address, "en_US.UTF-8"));
}

std::string hostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// The bank's total as atm_admin exports it.
bool totalOf(const ScratchFolder& folder, const std::string& address, decimal::Total& total, std::string& why) {
    ScratchFolder exported;
    const ChildResult r = admin(folder.path(), address, {"export", exported.path()});
    if (r.exitCode != 0) {
        why = "export failed: " + r.err;
        return false;
    }
    return totalOfFiles(exported, total, why);
}

// A machine of the crowd and the visits it is given one at a time: the
// next only once the screen has returned the card of the one before, so
// that every machine is in the middle of a visit whenever the host dies.
struct CrowdMachine {
    std::unique_ptr<Machine> machine;
    std::vector<std::string> visits;
    std::size_t typed = 0;
    std::size_t typedAtKill = 0;
};

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine that ended while it is typed to is seen by its status.
        signal(SIGPIPE, SIG_IGN);
        const char* fixed = std::getenv("ATM_LEDGER_SEED");
        seed_ = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10))
                      : static_cast<unsigned>(Clock::now().time_since_epoch().count());
        random_.seed(seed_);
        const std::string missing = PgAutoFailover::whyMissing();
        if (!missing.empty()) ATM_SKIP_OR_FAIL_IN_CI(missing);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << "  seed " << seed_ << " (ATM_LEDGER_SEED=" << seed_ << " replays it)\n";
    }

    // The crowd across the primary's death, given the formation's address
    // or, with `bouncers`, a pooler per node in transaction pooling.
    void crowdAcrossFailover(bool bouncers);

    unsigned seed_ = 0;
    std::mt19937 random_;
};

void Manager::crowdAcrossFailover(bool bouncers) {
    PgAutoFailover formation;
    std::string why;
    ASSERT_TRUE(formation.create(why)) << why;
    ScratchFolder folder;
    folder.writeAccount(kCustomers[0].number, kCustomers[0].password, "1000");
    folder.writeAccount(kCustomers[1].number, kCustomers[1].password, "500");
    folder.writeAccount(kCustomers[2].number, kCustomers[2].password, "0");
    ASSERT_TRUE(formation.createBank(ATM_ADMIN_PROGRAM, folder.path(), why)) << why;

    std::string address = formation.address();
    PgBouncer first, second;
    if (bouncers) {
        ASSERT_TRUE(first.start(formation.folder(), why, "transaction", 2, formation.port(1))) << why;
        ASSERT_TRUE(second.start(formation.folder(), why, "transaction", 2, formation.port(2))) << why;
        address = "postgresql://atm@/bank?host=" + first.folder() + "," + second.folder() +
                  "&port=6432,6432&target_session_attrs=read-write";
    }
    decimal::Total start;
    ASSERT_TRUE(totalOf(folder, address, start, why)) << why;

    // Each machine's visits, all drawn before anything runs, so that the
    // seed replays them whatever the timing.
    const int kMachines = 6, kVisitsAtMost = 400, kVisitsAfter = 4;
    std::vector<CrowdMachine> crowd(kMachines);
    for (CrowdMachine& one : crowd) {
        for (int v = 0; v < kVisitsAtMost; ++v) one.visits.push_back(randomVisits(random_, 1));
    }
    const int killAfterMs = static_cast<int>(random_() % 1000);
    for (CrowdMachine& one : crowd) {
        one.machine.reset(new Machine({ATM_FAST_PROGRAM}, folder.path(), one.visits[0], envFor(address), true));
        one.typed = 1;
        ASSERT_GT(one.machine->pid(), 0);
    }
    // Types each machine's next visit once its card came back; true while
    // any machine has visits left to be given.
    const auto feed = [&](bool killed) {
        bool more = false;
        for (CrowdMachine& one : crowd) {
            if (!one.machine->running()) continue;
            const std::size_t last = killed ? std::min(one.visits.size(), one.typedAtKill + kVisitsAfter) : one.visits.size();
            Confirmed confirmed;
            confirmedOn(one.machine->screen(), confirmed);
            if (one.typed < last && static_cast<std::size_t>(confirmed.ejected) == one.typed) {
                one.machine->type(one.visits[one.typed++]);
            }
            if (one.typed < last) {
                more = true;
            } else {
                one.machine->endInput();
            }
        }
        return more;
    };

    // The host dies once every machine has confirmed a posting.
    const auto posting = Clock::now() + std::chrono::seconds(60);
    bool all = false;
    while (!all && Clock::now() < posting) {
        feed(false);
        all = true;
        for (CrowdMachine& one : crowd) {
            Confirmed confirmed;
            confirmedOn(one.machine->screen(), confirmed);
            all = all && confirmed.deposits.size() + confirmed.withdrawals.size() + confirmed.transfers > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(all) << "not every machine confirmed a posting within 60 s";
    const auto killAt = Clock::now() + std::chrono::milliseconds(killAfterMs);
    while (Clock::now() < killAt) {
        feed(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (CrowdMachine& one : crowd) one.typedAtKill = one.typed;
    ASSERT_TRUE(formation.kill(1));

    // The monitor promotes node 2 on its own; meanwhile, and after, each
    // machine is given a few more visits. A machine that waits for a
    // writable primary longer than the monitor takes carries every one of
    // them to the end. The bound: the machines' default wait, 120 s, is
    // over well before it.
    const auto killed = Clock::now();
    const auto until = killed + std::chrono::seconds(200);
    bool promoted = false;
    while (Clock::now() < until) {
        const bool more = feed(true);
        if (!promoted) {
            const PgAutoFailover::State now = formation.state(2);
            promoted = now.reported == "wait_primary" || now.reported == "primary";
            if (promoted) {
                std::cout << "  the monitor promoted node 2 "
                          << std::chrono::duration<double>(Clock::now() - killed).count() << " s after the kill\n";
            }
        }
        bool running = false;
        for (CrowdMachine& one : crowd) running = running || one.machine->running();
        if (!running && !more && promoted) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(promoted) << "the monitor did not promote node 2";

    decimal::Total expected = start;
    std::map<std::string, Confirmed> screens;
    for (std::size_t m = 0; m < crowd.size(); ++m) {
        CrowdMachine& one = crowd[m];
        const int status = one.machine->finish(Clock::now());
        const std::string screen = one.machine->screen();
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(screen, confirmed)) << screen;
        EXPECT_EQ(status, 0) << "machine " << m << "\n" << screen.substr(screen.size() > 600 ? screen.size() - 600 : 0);
        EXPECT_EQ(static_cast<std::size_t>(confirmed.ejected), one.typed)
            << "machine " << m << " did not carry on to the end of its visits";
        post(expected, confirmed);
        screens[hostName() + ":" + std::to_string(one.machine->pid())] = confirmed;
    }
    ASSERT_TRUE(formation.awaitState(2, "wait_primary", 60, why) || formation.awaitState(2, "primary", 0, why)) << why;
    decimal::Total total;
    ASSERT_TRUE(totalOf(folder, address, total, why)) << why;
    EXPECT_EQ(total.text(), expected.text()) << "the bank's total is not the confirmations'";
    std::string rows;
    JournalOf journal;
    ASSERT_TRUE(formation.sql(2, "bank", "SELECT machine, kind, amount::text FROM atm_journal", rows)) << rows;
    ASSERT_TRUE(journalOf(rows, journal, why)) << why;
    EXPECT_EQ(journalDiffers(journal, screens), "");

    // The old primary, run again, follows the new one as its synchronous
    // secondary; then check finds the bank whole, nothing in doubt.
    ASSERT_TRUE(formation.restart(1, why)) << why;
    EXPECT_TRUE(formation.awaitState(1, "secondary", 180, why)) << why;
    EXPECT_TRUE(formation.awaitState(2, "primary", 60, why)) << why;
    const ChildResult check = admin(folder.path(), address, {"check"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_FALSE(has(check.out, "Posting whose machine never learned the outcome")) << check.out;
}

// The formation's own address, as `pg_autoctl show uri` gives it.
TEST_F(Manager, CrowdPostsAcrossAFailoverTheMonitorDrives) { crowdAcrossFailover(false); }

// A PgBouncer in transaction pooling in front of each node, the machines
// given the two bouncers' addresses: after the promotion the postings go
// through the bouncer in front of the new primary.
TEST_F(Manager, CrowdPostsThroughABouncerPerNode) { crowdAcrossFailover(true); }

}  // namespace
