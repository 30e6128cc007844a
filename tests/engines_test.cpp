// The money and visit tests that every bank engine must pass, run on each row
// of one table of engines (the folder and the PostgreSQL database), and the
// database engine's own: a server restart in the middle of a crowd, moving a
// bank between a folder and the database, no server at start-up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <filesystem>

#include "ledger.h"
#include "testSeed.h"
#include "pgCluster.h"
#include "screenText.h"
#include "skipOrFail.h"
#include "terminal.h"
#include "testBank.h"

namespace {

using screenText::kDeposited;
using screenText::kTransferred;
using screenText::kWrongPassword;
using screenText::kConfiscated;
using screenText::kCardKept;
using screenText::kMenuHeading;

// A bank of three accounts on one engine: 123456 (1234, 100), 901120 (8888,
// 50) and 158100 (abc, 0). Random tests draw from the fixed test seed
// (testSeed.h: ATM_TEST_SEED gives another), printed again when one fails.
class Engines : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override {
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        folder_.writeAccount("158100", "abc", "0");
        std::string why;
        if (!bank_.open(GetParam(), folder_, why)) {
            if (bank_.unavailable()) ATM_SKIP_OR_FAIL_IN_CI("the database half cannot run here: " << why);
            GTEST_FAIL() << "no database bank: " << why;
        }
        seed_ = testSeed();
        random_.seed(seed_);
        EXPECT_TRUE(bank_.total(start_, why)) << why;
    }
    void TearDown() override {
        if (HasFailure()) std::cout << "  seed " << seed_ << " (ATM_TEST_SEED=" << seed_ << " replays it)\n";
    }
    // The bank's total equals `expected` exactly.
    void expectTotal(const decimal::Total& expected) {
        decimal::Total total;
        std::string why;
        ASSERT_TRUE(bank_.total(total, why)) << why;
        EXPECT_EQ(total.text(), expected.text());
    }

    ScratchFolder folder_;
    TestBank bank_;
    decimal::Total start_;
    unsigned seed_ = 0;
    std::mt19937 random_;
};

INSTANTIATE_TEST_SUITE_P(OnEachEngine, Engines, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// Seeded random visits, one process each: after every visit the bank holds
// exactly the start plus every confirmed deposit minus every confirmed
// withdrawal.
TEST_P(Engines, RandomVisitsBalanceTheBooksExactly) {
    decimal::Total expected = start_;
    for (int visit = 0; visit < 15; ++visit) {
        const std::string input = randomVisits(random_, 1);
        const ChildResult r = bank_.machine(input);
        ASSERT_EQ(r.exitCode, 0) << "visit " << visit << ": " << input << "\n" << r.err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(r.out, confirmed)) << r.out;
        ASSERT_EQ(confirmed.ejected, 1) << input << "\n" << r.out;
        post(expected, confirmed);
        expectTotal(expected);
        if (HasFailure()) FAIL() << "after visit " << visit << ": " << input << "\n" << r.out;
    }
}

// A machine started in the background whose screen is kept.
struct Watched {
    pid_t pid = -1;
    int screen = -1;
    std::string seen;  // what has been read of the screen so far
};

Watched startWatched(const std::string& folder, const std::string& input, const std::vector<std::string>& env) {
    int in[2], out[2];
    Watched watched;
    if (pipe(in) != 0 || pipe(out) != 0) return watched;
    watched.pid = fork();
    if (watched.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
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
    if (write(in[1], input.data(), input.size()) < 0) watched.pid = -1;
    close(in[1]);
    watched.screen = out[0];
    return watched;
}

// Reads the machine's screen until `text` is on it, for at most `timeoutMs`.
void waitForText(Watched& watched, const std::string& text, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (watched.seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
        struct pollfd ready = {watched.screen, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t n = read(watched.screen, buffer, sizeof buffer);
        if (n <= 0) return;
        watched.seen.append(buffer, static_cast<std::size_t>(n));
    }
}

// Everything the machine showed up to its last whole line.
std::string screenOf(const Watched& watched) {
    std::string screen = watched.seen;
    char buffer[4096];
    for (ssize_t n; (n = read(watched.screen, buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<std::size_t>(n));
    close(watched.screen);
    const std::size_t end = screen.rfind('\n');
    return end == std::string::npos ? "" : screen.substr(0, end + 1);
}

// Three machines play random visits while others deposit 1 each, time after
// time, and are killed at random moments. The depositors use an account of
// their own (246810), which no random visit touches, so that a balance the
// visits leave (123456.1 takes no 1 more) never refuses their deposits. The
// visits' three accounts end with exactly the start plus every confirmation;
// 246810 with every deposit confirmed on it, plus at most one unconfirmed
// deposit of 1 per killed machine: one that committed before its screen
// showed it.
TEST_P(Engines, MachinesAtOnceWithKillsCreateNothing) {
    const int kWorkers = 3, kKills = 10;
    std::vector<std::string> scripts;
    for (int m = 0; m < kWorkers; ++m) scripts.push_back(randomVisits(random_, 12));
    std::vector<ChildResult> results(kWorkers);
    std::vector<std::thread> workers;
    for (int m = 0; m < kWorkers; ++m) workers.emplace_back([&, m] { results[m] = bank_.machine(scripts[m]); });
    const ChildResult opened = bank_.admin({"open", "246810", "0"}, "pw\npw\n");
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    std::string deposits = "246810\npw\n";
    for (int d = 0; d < 200; ++d) deposits += "1\n1\n";
    decimal::Total expected = start_;
    decimal::Total deposited;  // confirmed on 246810
    int killedDeposits = 0;
    for (int k = 0; k < kKills; ++k) {
        Watched watched = startWatched(folder_.path(), deposits, bank_.env());
        ASSERT_GT(watched.pid, 0);
        // Killed at a random moment once it posts (however slowly it starts,
        // as under the sanitizers), so that kills land among its deposits.
        waitForText(watched, kDeposited, 20000);
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % 100000));
        ::kill(watched.pid, SIGKILL);
        waitpid(watched.pid, nullptr, 0);
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(screenOf(watched), confirmed));
        killedDeposits += static_cast<int>(confirmed.deposits.size());
        post(deposited, confirmed);
    }
    for (std::thread& t : workers) t.join();
    for (int m = 0; m < kWorkers; ++m) {
        EXPECT_EQ(results[m].exitCode, 0) << "machine " << m << ": " << results[m].err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(results[m].out, confirmed));
        EXPECT_EQ(confirmed.ejected, 12) << "machine " << m;
        post(expected, confirmed);
    }
    EXPECT_GT(killedDeposits, 0) << "no killed machine got as far as a deposit";
    // The folder engine's next lock taker completes what a killed one left.
    ASSERT_EQ(bank_.machine("000\n").exitCode, 0);
    decimal::Total total;
    std::string why;
    ASSERT_TRUE(bank_.total(total, why)) << why;
    EXPECT_EQ(total.text(), expected.text()) << "the visits' accounts";
    // 246810 as the bank holds it (the database's through an export).
    ScratchFolder exported;
    const ScratchFolder* holder = &folder_;
    if (!bank_.address().empty()) {
        const ChildResult r = bank_.admin({"export", exported.path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        holder = &exported;
    }
    decimal::Number held;
    bool negative = false;
    ASSERT_EQ(decimal::parse(splitAccountFile(holder->read("246810.txt")).balance, held, negative),
              decimal::Parsed::exact);
    decimal::Total onAccount;
    onAccount.add(held);
    decimal::Number one;
    decimal::parse("1", one, negative);
    bool matched = false;
    for (int unconfirmed = 0; unconfirmed <= kKills && !matched; ++unconfirmed) {
        matched = onAccount == deposited;
        deposited.add(one);
    }
    EXPECT_TRUE(matched) << "246810 holds " << onAccount.text() << ", not its confirmations plus at most " << kKills;
}

// Wrong tries on different machines add up: the third in a row keeps the
// card, on any machine; a right one clears the count; a kept card refuses
// the login but takes transfers; the operator gives it back.
TEST_P(Engines, KeptCardsAcrossMachines) {
    const ChildResult first = bank_.machine("123456\nwrong1\n");
    EXPECT_TRUE(has(first.out, kWrongPassword)) << first.out;
    EXPECT_TRUE(has(bank_.machine("123456\nwrong2\n").out, kWrongPassword));
    // A right try clears the count: two more wrong ones keep nothing.
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n6\n").out, kMenuHeading));
    EXPECT_FALSE(has(bank_.machine("123456\nwrong3\n").out, kConfiscated));
    EXPECT_FALSE(has(bank_.machine("123456\nwrong4\n").out, kConfiscated));
    const ChildResult third = bank_.machine("123456\nwrong5\n");
    EXPECT_TRUE(has(third.out, kConfiscated)) << third.out;
    const ChildResult refused = bank_.machine("123456\n");
    EXPECT_TRUE(has(refused.out, kCardKept)) << refused.out;
    const ChildResult transfer = bank_.machine("901120\n8888\n4\n123456\n10\n6\n");
    EXPECT_TRUE(has(transfer.out, kTransferred)) << transfer.out;
    EXPECT_EQ(bank_.admin({"release", "123456"}).exitCode, 0);
    const ChildResult back = bank_.machine("123456\n1234\n3\n6\n");
    EXPECT_TRUE(has(back.out, "    当前帐户的余额为：110\n")) << back.out;
}

// A card kept on another machine (three wrong tries there) while this
// machine's customer is logged in: on every engine the visit's next posting
// or password change posts nothing, the machine says the card is kept and
// returns it, and greets the next customer; the bank holds what it held.
TEST_P(Engines, ACardKeptOnAnotherMachineEndsTheVisitWithNothingPosted) {
    struct Row {
        const char* name;
        std::string ahead;          // typed at the menu before the card is kept
        bool currentPassword;       // the current password is typed then too
        std::string prompt;         // where the machine waits when it is kept
        std::string typed;          // then typed
    };
    const Row rows[] = {
        {"deposit", "1\r", false, "    请输入要存入的金额：", "50\r"},
        {"withdrawal", "2\r", false, "    请输入要取出的金额：", "50\r"},
        {"transfer", "4\r901120\r", false, "    请输入要转账的金额：", "50\r"},
        {"password change", "5\r", true, "    请输入您的新密码：", "new1\rnew1\r"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
        ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
        machine.type(row.ahead);
        if (row.currentPassword) {
            ASSERT_TRUE(machine.waitForKeyMode());
            machine.type("1234\r");
        }
        ASSERT_TRUE(machine.waitFor(row.prompt)) << machine.screen();
        const ChildResult other = bank_.machine("123456\nwrong1\nwrong2\nwrong3\n");
        ASSERT_TRUE(has(other.out, kConfiscated)) << other.out;
        if (row.currentPassword) {
            ASSERT_TRUE(machine.waitForKeyMode());
        }
        machine.type(row.typed);
        EXPECT_TRUE(machine.waitFor(kCardKept + "    卡已弹出，请收好你的卡。\n")) << machine.rest();
        EXPECT_TRUE(machine.waitFor("    请输入您的账号：")) << machine.rest();
        EXPECT_FALSE(has(machine.screen(), "成功")) << machine.screen();
        expectTotal(start_);
        EXPECT_EQ(bank_.admin({"release", "123456"}).exitCode, 0);
        const ChildResult after = bank_.machine("123456\n1234\n3\n6\n");
        EXPECT_TRUE(has(after.out, "    当前帐户的余额为：100\n")) << "the old password or balance is gone: " << after.out;
    }
}

// Right passwords typed on several machines at the same moment never keep
// the card, on any engine: only tries found wrong count.
TEST_P(Engines, RightPasswordsAtOnceNeverKeepTheCard) {
    const int kMachines = 4, kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<ChildResult> results(kMachines);
        std::vector<std::thread> machines;
        for (int m = 0; m < kMachines; ++m) {
            machines.emplace_back([&, m] { results[m] = bank_.machine("123456\n1234\n6\n"); });
        }
        for (std::thread& t : machines) t.join();
        for (int m = 0; m < kMachines; ++m) {
            EXPECT_TRUE(has(results[m].out, kMenuHeading)) << "round " << round << ", machine " << m << "\n"
                                                           << results[m].out;
            EXPECT_FALSE(has(results[m].out, kCardKept) || has(results[m].out, kConfiscated))
                << "round " << round << ", machine " << m;
        }
    }
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n6\n").out, kMenuHeading)) << "the card was kept";
}

// A crowd of wrong guesses on one card, at once on eight machines, gets three
// wrong verdicts in all (the third keeps the card) on every engine; every
// other machine finds the card kept, and so does a right password after.
TEST_P(Engines, ACrowdOfWrongGuessesGetsThreeVerdicts) {
    const int kMachines = 8, kRounds = 2;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<ChildResult> results(kMachines);
        std::vector<std::thread> machines;
        for (int m = 0; m < kMachines; ++m) {
            machines.emplace_back([&, m] { results[m] = bank_.machine("123456\nguess" + std::to_string(m) + "\n"); });
        }
        for (std::thread& t : machines) t.join();
        int wrong = 0, confiscated = 0, kept = 0;
        for (const ChildResult& r : results) {
            // The third wrong try shows the wrong-password line, then the
            // confiscation.
            confiscated += has(r.out, kConfiscated) ? 1 : 0;
            wrong += has(r.out, kWrongPassword) && !has(r.out, kConfiscated) ? 1 : 0;
            kept += has(r.out, kCardKept) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 2) << "round " << round;
        EXPECT_EQ(confiscated, 1) << "round " << round;
        EXPECT_EQ(kept, kMachines - 3) << "round " << round;
        EXPECT_TRUE(has(bank_.machine("123456\n").out, kCardKept)) << "round " << round;
        ASSERT_EQ(bank_.admin({"release", "123456"}).exitCode, 0) << "round " << round;
    }
}

// A right password racing the third wrong one: either it logs in before the
// card is kept (and the wrong one is the first of a new count), or the card
// is kept and it is refused; never a login on a card just kept.
TEST_P(Engines, ARightPasswordRacingTheThirdWrongOneNeverLogsInToAKeptCard) {
    const int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(has(bank_.machine("123456\nwrong1\n").out, kWrongPassword)) << "round " << round;
        ASSERT_TRUE(has(bank_.machine("123456\nwrong2\n").out, kWrongPassword)) << "round " << round;
        ChildResult right, wrong;
        std::thread a([&] { right = bank_.machine("123456\n1234\n3\n6\n"); });
        std::thread b([&] { wrong = bank_.machine("123456\nwrong3\n"); });
        a.join();
        b.join();
        const bool loggedIn = has(right.out, kMenuHeading);
        const bool keptNow = has(wrong.out, kConfiscated);
        EXPECT_NE(loggedIn, keptNow) << "round " << round << "\n" << right.out << wrong.out;
        EXPECT_EQ(has(right.out, kCardKept), keptNow) << "round " << round << "\n" << right.out;
        if (keptNow) {
            ASSERT_EQ(bank_.admin({"release", "123456"}).exitCode, 0);
        } else {
            // The wrong try after the login is the first of a new count.
            EXPECT_TRUE(has(wrong.out, kWrongPassword)) << "round " << round << "\n" << wrong.out;
            ASSERT_EQ(bank_.admin({"passwd", "123456"}, "1234\n1234\n").exitCode, 0);
        }
    }
}

// Whether `done` holds within `seconds`, asked again every few milliseconds.
bool within(int seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The visit's own wrong tries in a row count even after another machine's
// right password cleared the bank's count meanwhile: this customer's third
// wrong try keeps the card, rather than being given a fourth guess.
TEST_P(Engines, AVisitsOwnWrongTriesCountAfterAnotherMachineClearedTheCount) {
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
    ASSERT_TRUE(machine.waitFor("    请输入您的账号："));
    machine.type("123456\r");
    for (const char* wrong : {"x\r", "y\r"}) {
        ASSERT_TRUE(machine.waitForKeyMode());
        machine.type(wrong);
        ASSERT_TRUE(machine.waitFor(kWrongPassword)) << machine.screen();
    }
    ASSERT_TRUE(has(bank_.machine("123456\n1234\n6\n").out, kMenuHeading)) << "the other machine's login";
    ASSERT_TRUE(machine.waitForKeyMode());
    machine.type("z\r");
    EXPECT_TRUE(machine.waitFor(kConfiscated)) << machine.rest();
    EXPECT_TRUE(has(bank_.machine("123456\n").out, kCardKept)) << "the card was not kept";
}

// A posting whose balance would fall below the float range is refused on
// every engine with the same words, and the balance stays.
TEST_P(Engines, ABalanceTooSmallForTheAccountIsRefused) {
    const std::string kTooSmall = "    [错误]金额过小，账户无法记录，请重新输入！\n";
    ASSERT_EQ(bank_.machine("158100\nabc\n1\n2e-38\n6\n").exitCode, 0);
    const ChildResult r = bank_.machine("158100\nabc\n2\n1.5e-38\n2\n2e-38\n3\n6\n");
    EXPECT_TRUE(has(r.out, kTooSmall)) << r.out;
    EXPECT_TRUE(has(r.out, "    当前帐户的余额为：0\n")) << r.out;
}

// A transfer to an account whose file is at the 4 KiB bound (a hand-made
// file with a bare password too long to type) is refused on every engine
// when the target's file would grow longer, as no machine would read it back
// as an account (the database's, once exported); one that keeps the length
// passes.
TEST_P(Engines, ATransferThatWouldOutgrowTheTargetsFileIsRefused) {
    ScratchFolder hand;
    hand.writeAccount("123456", "1234", "9");
    hand.write("901120.txt", "901120\r\n" + std::string(4096 - 13, 'p') + "\r\n1\r\n");
    TestBank bank;
    std::string why;
    ASSERT_TRUE(bank.open(GetParam(), hand, why)) << why;
    const ChildResult r = bank.machine("123456\n1234\n4\n901120\n1\n4\n901120\n8\n\n6\n");
    EXPECT_TRUE(has(r.out, "    转账成功！\n    当前帐户的余额为：8\n")) << r.out;
    EXPECT_TRUE(has(r.out, "    [错误]金额过大，账户无法记录，请重新输入！\n")) << r.out;
    ScratchFolder exported;
    const ScratchFolder* files = &hand;
    if (!bank.address().empty()) {
        ASSERT_EQ(bank.admin({"export", exported.path()}).exitCode, 0);
        ASSERT_EQ(unlink(exported.file(".atm-bank.moved").c_str()), 0);
        files = &exported;
    }
    const ChildResult listed =
        runCommand({ATM_ADMIN_PROGRAM, "list"}, files->path(), "", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_TRUE(has(listed.out, "共 2 个账户，总余额 10\n")) << listed.out;
    EXPECT_TRUE(has(listed.out, "901120  2  ")) << listed.out;
}

// A password changed on another machine while this machine's customer, who
// typed the password as it stood before, types a new one: on every engine
// the change confirmed first stands, and this machine asks for the current
// password again.
TEST_P(Engines, APasswordChangeConfirmedMeanwhileStands) {
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    machine.type("5\r");
    ASSERT_TRUE(machine.waitForKeyMode());
    machine.type("1234\r");
    ASSERT_TRUE(machine.waitFor("    请输入您的新密码："));
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n5\n1234\nfirst\nfirst\n6\n").out, "密码修改成功"));
    ASSERT_TRUE(machine.waitForKeyMode());
    machine.type("second\r");
    ASSERT_TRUE(machine.waitFor("    请再次输入您的新密码："));
    machine.type("second\r");
    EXPECT_TRUE(machine.waitFor(kWrongPassword + "    请输入您当前帐户的密码：")) << machine.screen();
    EXPECT_TRUE(has(bank_.machine("123456\nfirst\n6\n").out, "卡已弹出")) << "the first change is lost";
}

// The operator's new password starts the wrong tries afresh on every engine:
// the customer's first typo after it is one wrong try, not the third.
// A posting is decided on the balance the bank holds when it is made, not on
// the one the machine read before: a transfer into the account from another
// machine in between is kept by a deposit, and a withdrawal beyond the
// balance the machine last saw but within the one held now is paid.
TEST_P(Engines, APostingIsDecidedOnTheBalanceTheBankHoldsNow) {
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
    ASSERT_TRUE(atTheMenu(machine, "901120", "8888")) << machine.screen();
    const std::string kTransferIn = "123456\n1234\n4\n901120\n40\n6\n";
    EXPECT_TRUE(has(bank_.machine(kTransferIn).out, kTransferred));
    machine.type("1\r5\r");
    ASSERT_TRUE(machine.waitFor(kDeposited + "5\n")) << machine.screen();
    EXPECT_TRUE(has(bank_.machine(kTransferIn).out, kTransferred));
    // The bank holds 50 + 40 + 5 + 40 = 135; the machine last saw 95.
    machine.type("2\r120\r");
    ASSERT_TRUE(machine.waitFor("    已成功取出：120\n")) << machine.screen();
    machine.type("3\r");
    EXPECT_TRUE(machine.waitFor("    当前帐户的余额为：15\n")) << machine.screen();
    // 150 at the start, less the 120 withdrawn, plus the 5 deposited: 20 + 15 + 0.
    decimal::Total total;
    std::string why;
    ASSERT_TRUE(bank_.total(total, why)) << why;
    EXPECT_EQ(total.text(), "35");
}

TEST_P(Engines, OperatorsNewPasswordStartsTheTriesAfresh) {
    EXPECT_TRUE(has(bank_.machine("123456\nwrong1\n").out, kWrongPassword));
    EXPECT_TRUE(has(bank_.machine("123456\nwrong2\n").out, kWrongPassword));
    const ChildResult reset = bank_.admin({"passwd", "123456"}, "4321\n4321\n");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    const ChildResult typo = bank_.machine("123456\nwrong3\n");
    EXPECT_FALSE(has(typo.out, kConfiscated)) << typo.out;
    const ChildResult right = bank_.machine("123456\n4321\n3\n6\n");
    EXPECT_TRUE(has(right.out, "    当前帐户的余额为：100\n")) << right.out;
}

// Numbers no account can have read as no account on every engine, and the
// machine goes on: bytes that are not UTF-8, SQL, a NUL, a file's name.
TEST_P(Engines, UnknownNumbersReadAsNoAccount) {
    const std::string kNoAccount = "    [错误]该账户不存在，请重新输入！\n";
    const std::string numbers[] = {"\xd5\xcb\xba\xc5", "1' OR '1'='1", "123456');DROP TABLE atm_accounts;--",
                                   std::string("123456\0", 7), "123456.txt", "../123456", ".123456.kept"};
    for (const std::string& number : numbers) {
        const ChildResult r = bank_.machine(number + "\n901120\n8888\n3\n6\n");
        EXPECT_EQ(r.exitCode, 0) << number << "\n" << r.err;
        EXPECT_TRUE(has(r.out, kNoAccount)) << number << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "    当前帐户的余额为：50\n")) << number << "\n" << r.out;
    }
}

// How many of the three try slots of card 123456 are held now: bytes of
// its slot file in a folder bank, unexpired rows of atm_try_slots in the
// database.
int slotsHeld(const TestBank& bank, const ScratchFolder& folder) {
    if (bank.address().empty()) return ::slotsHeld(folder, "123456");
    const ChildResult r = runCommand(
        {PgCluster::shared()->clientProgram("psql"), "-Atc",
         "SELECT count(*) FROM atm_try_slots WHERE expires > now()",
         bank.address()},
        folder.path(), "", bank.env());
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// The state letter of a process ('T' when stopped).
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Ctrl-Z while a password is checked (a slow stored form): the machine
// stops only once it has given its try slot back, so that a stopped machine
// never keeps other machines' tries of that card waiting; after fg the
// login goes on.
TEST_P(Engines, CtrlZDuringAPasswordCheckStopsOnlyOnceTheTrySlotIsFree) {
    ScratchFolder slow;
    slow.writeAccount("123456", "1234", "100", 5000000);
    TestBank bank;
    std::string why;
    ASSERT_TRUE(bank.open(GetParam(), slow, why)) << why;
    std::vector<std::string> env = bank.env();
    env.push_back("TERM=xterm");
    TerminalRun run({ATM_FAST_PROGRAM}, slow.path(), env, false, true);
    ASSERT_TRUE(run.waitFor("请输入您的账号：")) << run.screen();
    run.type("123456\r");
    ASSERT_TRUE(run.waitFor("请输入您当前帐户的密码：")) << run.screen();
    ASSERT_TRUE(run.waitForKeyMode());
    run.type("1234\r");
    ASSERT_TRUE(within(20, [&] { return slotsHeld(bank, slow) == 1; })) << "the check never took its slot";
    const pid_t machine = run.foregroundJob();
    ASSERT_GT(machine, 0);
    run.type("\x1a");
    ASSERT_TRUE(within(60, [&] { return processState(machine) == 'T'; })) << "Ctrl-Z was lost";
    EXPECT_EQ(slotsHeld(bank, slow), 0) << "stopped while it held its try slot";
    run.continueJob();
    EXPECT_TRUE(run.waitFor(kMenuHeading)) << run.screen();
}

// An account opened by another operator while the passwords of an `open` of
// the same number, or of one of the same value, are typed is never
// overwritten nor doubled: the open is refused when it is made, and the
// other account keeps its balance and password.
TEST_P(Engines, AnAccountOpenedWhileItsPasswordsAreTypedIsNeverOverwritten) {
    struct Row {
        const char* name;
        std::string mine, theirs, refusal;
    };
    const Row rows[] = {
        {"the same number", "555555", "555555", "[错误]该账号的账户已存在：555555"},
        {"a number of the same value", "0444444", "444444", "只差开头的 0（客户会把两者当作同一个账号）：444444"},
    };
    std::vector<std::string> env = bank_.env();
    env.push_back("TERM=xterm");
    for (const Row& row : rows) {
        TerminalRun slow({ATM_ADMIN_PROGRAM, "open", row.mine, "10"}, folder_.path(), env, false);
        ASSERT_TRUE(slow.waitFor("请输入新密码：")) << row.name << "\n" << slow.screen();
        ASSERT_TRUE(slow.waitForKeyMode());
        const ChildResult first = bank_.admin({"open", row.theirs, "900"}, "other\nother\n");
        ASSERT_EQ(first.exitCode, 0) << row.name << "\n" << first.err;
        slow.type("mine\r");
        ASSERT_TRUE(slow.waitFor("请再次输入新密码：")) << row.name << "\n" << slow.screen();
        ASSERT_TRUE(slow.waitForKeyMode());
        slow.type("mine\r");
        ASSERT_TRUE(slow.waitFor(row.refusal)) << row.name << "\n" << slow.screen();
        const int status = slow.waitExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row.name << " " << status;
        const ChildResult visit = bank_.machine(row.theirs + "\nother\n3\n6\n");
        EXPECT_TRUE(has(visit.out, "    当前帐户的余额为：900\n")) << row.name << "\n" << visit.out;
        if (row.mine != row.theirs) {
            EXPECT_TRUE(has(bank_.machine(row.mine + "\n").out, "该账户不存在")) << row.name;
        }
    }
}

// One path for the operator's commands on either engine: the same commands
// on two banks of the same accounts, one a folder and one a database, end
// with the same status and the same screens; a refusal comes before the
// passwords are asked (standard error holds the refusal alone).
TEST(OperatorCommands, BothEnginesAnswerTheSameCommandsAlike) {
    ScratchFolder folders[2];
    TestBank banks[2];
    for (int e = 0; e < 2; ++e) {
        folders[e].writeAccount("123456", "1234", "100");
        folders[e].writeAccount("901120", "8888", "50");
        folders[e].writeAccount("158100", "abc", "0");
        std::string why;
        if (!banks[e].open(kEngines[e], folders[e], why)) {
            if (banks[e].unavailable()) {
                ATM_SKIP_OR_FAIL_IN_CI("the database half cannot run here: " << why);
            }
            GTEST_FAIL() << "no " << kEngines[e].name << " bank: " << why;
        }
        // A kept card on each.
        for (const char* guess : {"x1", "x2", "x3"}) banks[e].machine(std::string("158100\n") + guess + "\n");
    }
    struct Row {
        std::vector<std::string> args;
        std::string input;  // the passwords typed
        int status;
        std::string err;  // standard error on both, when not empty
    };
    const std::string prompts = "请输入新密码：\n请再次输入新密码：\n";
    const std::string longest(200, '7');
    const Row rows[] = {
        {{"list"}, "", 0, ""},
        {{"open", "700001", "12.5"}, "pw1\npw1\n", 0, prompts},
        {{"open", "700001", "3"}, "pw2\npw2\n", 1, "[错误]该账号的账户已存在：700001\n"},
        {{"open", "0700001", "3"}, "pw2\npw2\n", 1,
         "[错误]已有账户的账号与新账号数值相同，只差开头的 0（客户会把两者当作同一个账号）：700001\n"},
        {{"open", "000", "3"}, "pw2\npw2\n", 0, prompts},
        {{"open", "0", "3"}, "pw2\npw2\n", 1,
         "[错误]已有账户的账号与新账号数值相同，只差开头的 0（客户会把两者当作同一个账号）：000\n"},
        {{"open", longest, "1"}, "pw5\npw5\n", 0, prompts},
        {{"open", "700002", "1e-3"}, "pw3\npw4\n", 1, ""},
        {{"passwd", "123456"}, "new1\nnew1\n", 0, prompts},
        {{"passwd", "999999"}, "new2\nnew2\n", 1, "[错误]该账户不存在：999999\n"},
        {{"release", "123456"}, "", 1, "[错误]该卡没有被没收：123456\n"},
        {{"release", "158100"}, "", 0, ""},
        {{"release", "158100"}, "", 1, ""},
        {{"release", "999999"}, "", 1, "[错误]该账户不存在：999999\n"},
        {{"upgrade"}, "", 0, ""},
        {{"upgrade"}, "", 0, ""},
        {{"list"}, "", 0, ""},
        {{"list", "--csv"}, "", 0, ""},
    };
    for (const Row& row : rows) {
        std::string named;
        for (const std::string& arg : row.args) named += arg.substr(0, 20) + " ";
        const ChildResult onFolder = banks[0].admin(row.args, row.input);
        const ChildResult onDatabase = banks[1].admin(row.args, row.input);
        EXPECT_EQ(onFolder.exitCode, row.status) << "row " << named << onFolder.err;
        EXPECT_EQ(onDatabase.exitCode, row.status) << "row " << named << onDatabase.err;
        EXPECT_EQ(onFolder.out, onDatabase.out) << "row " << named;
        EXPECT_EQ(onFolder.err, onDatabase.err) << "row " << named;
        if (!row.err.empty()) {
            EXPECT_EQ(onFolder.err, row.err) << "row " << named;
        }
    }
    // The new account and the new password work at the machines of both.
    for (const TestBank& bank : banks) {
        EXPECT_TRUE(has(bank.machine("700001\npw1\n3\n6\n").out, "    当前帐户的余额为：12.5\n"));
        EXPECT_TRUE(has(bank.machine("123456\nnew1\n3\n6\n").out, "    当前帐户的余额为：100\n"));
        EXPECT_TRUE(has(bank.machine("158100\nabc\n3\n6\n").out, "    当前帐户的余额为：0\n"));
    }
}

// The database engine alone.
class Database : public Engines {};
INSTANTIATE_TEST_SUITE_P(OnTheDatabase, Database, ::testing::Values(kEngines[1]),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// The server stops at once and comes back while three machines work: each
// reconnects and finishes, and the books balance exactly, so every posting
// whose reply was lost was confirmed exactly when it committed.
TEST_P(Database, ServerRestartInTheMiddleOfACrowd) {
    const int kMachines = 3, kVisits = 20;
    std::vector<std::string> scripts;
    for (int m = 0; m < kMachines; ++m) scripts.push_back(randomVisits(random_, kVisits));
    std::vector<ChildResult> results(kMachines);
    std::vector<std::thread> machines;
    // A machine that finds no server at its start stops at once, by design:
    // each machine waits at its first prompt, its script held back, until
    // all of them are connected; the restarts come while they work.
    std::promise<void> go;
    const std::shared_future<void> gate = go.get_future().share();
    for (int m = 0; m < kMachines; ++m)
        machines.emplace_back([&, m] { results[m] = bank_.machine(scripts[m], gate); });
    const bool connected = within(60, [&] {
        const ChildResult r = runCommand({PgCluster::shared()->clientProgram("psql"), "-Atc",
                                          "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm'"
                                          " AND datname = current_database()",
                                          bank_.address()},
                                         ".", "", bank_.env());
        return r.exitCode == 0 && std::atoi(r.out.c_str()) >= kMachines;
    });
    go.set_value();
    if (!connected) {
        for (std::thread& t : machines) t.join();
        for (int m = 0; m < kMachines; ++m) ADD_FAILURE() << "machine " << m << ": " << results[m].err;
        FAIL() << "the machines never all connected";
    }
    for (int restart = 0; restart < 2; ++restart) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + random_() % 300));
        ASSERT_TRUE(PgCluster::shared()->restart());
    }
    for (std::thread& t : machines) t.join();
    decimal::Total expected = start_;
    for (int m = 0; m < kMachines; ++m) {
        EXPECT_EQ(results[m].exitCode, 0) << "machine " << m << ": " << results[m].err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(results[m].out, confirmed));
        EXPECT_EQ(confirmed.ejected, kVisits) << "machine " << m;
        post(expected, confirmed);
    }
    expectTotal(expected);
}

// The database engine leaves the folder it runs in alone.
TEST_P(Database, VisitsWriteNoFile) {
    const std::string before = folder_.listing() + folder_.read("123456.txt");
    const ChildResult r = bank_.machine("123456\n1234\n1\n5\n6\n");
    EXPECT_TRUE(has(r.out, kDeposited + "5\n")) << r.out;
    EXPECT_EQ(folder_.listing() + folder_.read("123456.txt"), before);
}

// A hand-made folder bank (bare passwords, a kept card, counted tries) into
// the database and out again: totals exact both ways, the cards as they
// were, and a visit on the exported folder with the same password.
TEST_P(Database, ImportExportRoundTrip) {
    ScratchFolder hand;
    hand.write("555.txt", "555\r\npass5\r\n0.000123\r\n");
    hand.write("666.txt", "666\r\npass6\r\n3.4e+38\r\n");
    hand.write("777.txt", "777\r\npass7\r\n-20\r\n");
    hand.write(".666.kept", "kept\r\n");
    hand.write(".777.tries", "2\r\n");
    TestBank target;
    ScratchFolder place;
    std::string why;
    ASSERT_TRUE(target.open(GetParam(), place, why)) << why;  // a new database, of no accounts
    const ChildResult imported = target.admin({"import", hand.path()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(has(imported.out, "已导入 3 个账户，总余额 339999999999999999999999999999999999980.000123")) << imported.out;
    // Any existing number refuses the whole import.
    ScratchFolder again;
    again.write("888.txt", "888\r\npass8\r\n1\r\n");
    again.write("555.txt", "555\r\nother\r\n1\r\n");
    const ChildResult refused = target.admin({"import", again.path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(has(refused.err, "555")) << refused.err;
    ScratchFolder out;
    const ChildResult exported = target.admin({"export", out.path()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_TRUE(has(exported.out, "已导出 3 个账户，总余额 339999999999999999999999999999999999980.000123"))
        << exported.out;
    EXPECT_EQ(out.listing(), ".666.kept .777.tries .atm-bank.lock .atm-bank.moved .atm-temp/ 555.txt 666.txt 777.txt");
    EXPECT_EQ(out.read("555.txt"), "555\r\npass5\r\n0.000123\r\n");
    // The money stays in the database: the copy is refused, naming it, so
    // that no balance can be taken out of both banks.
    const ChildResult copy =
        runProgram(ATM_FAST_PROGRAM, out.path(), "555\npass5\n2\n0.000123\n6\n", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(copy.exitCode, 1);
    EXPECT_TRUE(has(copy.err, "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它：postgresql://")) << copy.err;
    EXPECT_EQ(copy.out, "") << copy.out;
    // Once the operator removes that mark, the folder engine serves it.
    ASSERT_EQ(unlink(out.file(".atm-bank.moved").c_str()), 0);
    const ChildResult visit =
        runProgram(ATM_FAST_PROGRAM, out.path(), "555\npass5\n1\n0.000001\n6\n666\n", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_TRUE(has(visit.out, kDeposited + "1e-06\n")) << visit.out;
    EXPECT_TRUE(has(visit.out, kCardKept)) << visit.out;
    // A damaged account file refuses the whole import too.
    ScratchFolder damaged;
    damaged.write("999.txt", "999\r\npass9\r\n1\r\n");
    damaged.write("998.txt", "998\r\npass\r\n");
    EXPECT_EQ(target.admin({"import", damaged.path()}).exitCode, 1);
    const ChildResult list = target.admin({"list"});
    EXPECT_TRUE(has(list.out, "共 3 个账户")) << list.out;
}

// An export writes only accounts that read back as they are: a 4,096-byte
// account with LF line ends (taken by the import) would be 4,099 bytes with
// the CR LF an export writes, which no machine reads, so the export is
// refused naming it and writes no account. An export killed before its
// files are all on disk leaves a folder that every machine and `check`
// refuse, naming the mark of the unfinished export.
TEST_P(Database, AnExportWritesOnlyAccountsThatReadBackAndNeverAPartialBankThatLooksWhole) {
    ScratchFolder hand;
    const std::string head = "444\n", tail = "\n1\n";
    hand.write("444.txt", head + std::string(4096 - head.size() - tail.size(), 'p') + tail);
    hand.write("555.txt", "555\r\npass5\r\n7\r\n");
    TestBank target;
    ScratchFolder place;
    std::string why;
    ASSERT_TRUE(target.open(GetParam(), place, why)) << why;
    const ChildResult imported = target.admin({"import", hand.path()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    ScratchFolder out;
    ChildResult r = target.admin({"export", out.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "未导出任何账户：444")) << r.err;
    EXPECT_EQ(out.listing(), "");

    ASSERT_EQ(target.admin({"passwd", "444"}, "short\nshort\n").exitCode, 0);
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    ScratchFolder killed;
    std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                        "inject=syncfs:signal=SIGKILL", ATM_ADMIN_PROGRAM, "export", killed.path()};
    r = runCommand(command, place.path(), "", target.env());
    EXPECT_NE(r.exitCode, 0) << "the export was not killed";
    EXPECT_TRUE(has(killed.listing(), "555.txt")) << killed.listing();
    const std::string refused = "银行文件无法使用：.atm-export.unfinished\n";
    const std::vector<std::string> folderEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    r = runProgram(ATM_FAST_PROGRAM, killed.path(), "555\npass5\n1\n5\n6\n", folderEnv);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, refused);
    r = runCommand({ATM_ADMIN_PROGRAM, "check"}, killed.path(), "", folderEnv);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, ".atm-export.unfinished：未完成的导出（这个文件夹不是完整的银行：删除它，重新导出；"
                     "若导出用了 --retire，先在数据库中执行 DELETE FROM atm_retired 收回停用）\n发现 1 个问题。\n");
    r = runCommand({ATM_ADMIN_PROGRAM, "list"}, killed.path(), "", folderEnv);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, refused);

    // Finished, the folder is the database's bank, total and all.
    ScratchFolder whole;
    r = target.admin({"export", whole.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "已导出 2 个账户，总余额 8")) << r.out;
    ASSERT_EQ(unlink(whole.file(".atm-bank.moved").c_str()), 0);
    r = runCommand({ATM_ADMIN_PROGRAM, "list"}, whole.path(), "", folderEnv);
    EXPECT_TRUE(has(r.out, "共 2 个账户，总余额 8")) << r.out;
}

// An export --retire whose folder flush fails at each fsync in turn (strace
// injects EIO): whatever it reports, the money is never in two banks: the
// folder with the account and the database never both serve, and one of
// them always does. The last fsync follows the
// removal of the unfinished mark, which stands done although unflushed.
TEST_P(Database, ARetiringExportThatFailsAFlushNeverLeavesTwoBanks) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    const std::vector<std::string> folderEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    bool finished = false;
    std::string lastRefusal;
    for (int k = 1; k <= 12 && !finished; ++k) {
        ScratchFolder hand;  // an import marks its folder moved
        hand.write("555.txt", "555\r\npass5\r\n7\r\n");
        TestBank target;
        ScratchFolder place;
        std::string why;
        ASSERT_TRUE(target.open(GetParam(), place, why)) << why;
        ASSERT_EQ(target.admin({"import", hand.path()}).exitCode, 0);
        ScratchFolder out;
        // LeakSanitizer cannot run under ptrace: it would fail every export
        // of a sanitized build at its end.
        std::vector<std::string> traced = target.env();
        traced.push_back("ASAN_OPTIONS=detect_leaks=0");
        const ChildResult r = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                          "inject=fsync:error=EIO:when=" + std::to_string(k), ATM_ADMIN_PROGRAM, "export",
                                          out.path(), "--retire"},
                                         place.path(), "", traced);
        finished = r.exitCode == 0;
        lastRefusal = r.err;
        const ChildResult folder = runCommand({ATM_ADMIN_PROGRAM, "list"}, out.path(), "", folderEnv);
        const bool folderServes = folder.exitCode == 0 && has(folder.out, "555");
        const bool databaseServes = target.admin({"list"}).exitCode == 0;
        EXPECT_FALSE(folderServes && databaseServes) << "fsync " << k << " failed: " << r.err;
        // Nor is the money in no bank: a folder that does not serve gives the
        // database back.
        EXPECT_TRUE(folderServes || databaseServes) << "fsync " << k << " failed: " << r.err;
    }
    EXPECT_TRUE(finished) << "no export got through its flushes; the last said:\n" << lastRefusal;
}

// An export --retire whose folder cannot be written (strace injects the
// fault) takes the retirement back: the database serves as before, and
// `check` finds it clean. The folder serves nothing, not even to a machine
// started on it while it was still empty: asked for an account, it
// refuses the folder.
TEST_P(Database, ARetiringExportThatCannotWriteItsFolderGivesTheDatabaseBack) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    struct Row {
        const char* name;
        const char* fault;     // strace's injection
        const char* refusal;   // what the export says
        const char* folderSays;  // to a machine left on the folder, asked for 123456
    };
    const Row rows[] = {
        {"the folder cannot be entered", "inject=chdir:error=EACCES", "[错误]无法进入文件夹：", "    [错误]该账户不存在，请重新输入！"},
        {"the folder's flush fails once its files are written", "inject=syncfs:error=EIO", "[错误]无法写入文件：",
         "银行文件无法使用：.atm-export.unfinished"},
    };
    const std::vector<std::string> folderEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder source, out;
        source.writeAccount("123456", "1234", "100");
        TestBank target;
        std::string why;
        ASSERT_TRUE(target.open(GetParam(), source, why)) << why;
        TerminalRun left(ATM_FAST_PROGRAM, out.path(), folderEnv);
        ASSERT_TRUE(left.waitFor("    请输入您的账号："));
        // LeakSanitizer cannot run under ptrace.
        std::vector<std::string> traced = target.env();
        traced.push_back("ASAN_OPTIONS=detect_leaks=0");
        const ChildResult r = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", row.fault,
                                          ATM_ADMIN_PROGRAM, "export", out.path(), "--retire"},
                                         source.path(), "", traced);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_TRUE(has(r.err, row.refusal)) << r.err;
        left.type("123456\r");
        EXPECT_TRUE(left.waitFor(row.folderSays)) << left.screen();
        const ChildResult visit = target.machine("123456\n1234\n2\n30\n3\n6\n");
        EXPECT_EQ(visit.exitCode, 0) << visit.err;
        EXPECT_TRUE(has(visit.out, "    当前帐户的余额为：70\n")) << visit.out;
        // The one problem `check` finds is the lone test server's.
        const ChildResult check = target.admin({"check"});
        EXPECT_TRUE(has(check.out, "没有同步备用服务器") && has(check.out, "发现 1 个问题。")) << check.out << check.err;
        const ChildResult folder = runCommand({ATM_ADMIN_PROGRAM, "list"}, out.path(), "", folderEnv);
        EXPECT_FALSE(folder.exitCode == 0 && has(folder.out, "123456")) << folder.out;
    }
}

// An import retires the folder it moved, under the folder's bank lock: a
// machine left on the folder (or started there) refuses to serve it, naming
// the database without its password, so the same money is never in two banks;
// the folder cannot be imported twice. What an import does not carry is
// named: a transfer record set aside, marks without their account.
TEST_P(Database, AnImportRetiresTheFolder) {
    ScratchFolder hand;
    hand.writeAccount("555", "pass5", "100");
    hand.write(".atm-transfer.intent.0123abcd.stale", "555\r\n");
    hand.write(".444.kept", "kept\r\n");
    hand.write(".333.tries", "1\r\n");
    // A name may hold a terminal's control sequence (CSI, in UTF-8).
    hand.write(".7\xc2\x9b" "2J.kept", "kept\r\n");
    const std::vector<std::string> folderEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
    TerminalRun left(ATM_FAST_PROGRAM, hand.path(), folderEnv);
    ASSERT_TRUE(atTheMenu(left, "555", "pass5")) << left.screen();
    const ChildResult imported = bank_.admin({"import", hand.path()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(has(imported.out, "未导入（搁置的转账记录，请银行查看）：.atm-transfer.intent.0123abcd.stale\n")) << imported.out;
    EXPECT_TRUE(has(imported.out, "未导入（没有账户的标记）：.444.kept\n")) << imported.out;
    EXPECT_TRUE(has(imported.out, "未导入（没有账户的标记）：.333.tries\n")) << imported.out;
    EXPECT_TRUE(has(imported.out, "未导入（没有账户的标记）：.7\\xc2\\x9b2J.kept\n")) << imported.out;
    const std::string kMoved = "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它：postgresql://";
    // The machine left on the folder withdraws nothing there.
    left.type("2\r");
    ASSERT_TRUE(left.waitFor("    请输入要取出的金额："));
    left.type("100\r");
    EXPECT_TRUE(left.waitFor(kMoved)) << left.screen();
    EXPECT_FALSE(has(left.screen(), "SeCrEt")) << left.screen();
    // A machine started on the folder refuses it before its first prompt.
    const ChildResult started = runProgram(ATM_FAST_PROGRAM, hand.path(), "555\npass5\n2\n100\n6\n", folderEnv);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(has(started.err, kMoved)) << started.err;
    EXPECT_FALSE(has(started.out + started.err, "SeCrEt")) << started.err;
    EXPECT_FALSE(has(started.out, "请输入您的账号")) << started.out;
    // `check` names the mark and what it says.
    const ChildResult checked = runCommand({ATM_ADMIN_PROGRAM, "check"}, hand.path(), "", folderEnv);
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(has(checked.out, ".atm-bank.moved：这个文件夹的银行已迁入数据库")) << checked.out;
    const ChildResult twice = bank_.admin({"import", hand.path()});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_TRUE(has(twice.err, kMoved)) << twice.err;
    // The address shown is one ATM_BANK takes as it is: a machine set to it
    // finds the money in the database alone.
    const std::size_t from = started.err.find(kMoved) + kMoved.size() - std::string("postgresql://").size();
    const std::string shown = started.err.substr(from, started.err.find('\n', from) - from);
    const ChildResult visit = runProgram(ATM_FAST_PROGRAM, hand.path(), "555\npass5\n3\n6\n",
                                         {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + shown});
    EXPECT_TRUE(has(visit.out, "    当前帐户的余额为：100\n")) << shown << "\n" << visit.out << visit.err;
}

// A folder without an account file has nothing to import: refused, and
// nothing is written in it (no lock file, no moved mark).
TEST_P(Database, AFolderWithoutAccountsIsNotImported) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const Row rows[] = {
        {"an empty folder", {}},
        {"a folder of other files", {{"notes.txt.bak", "x"}, {".444.kept", "kept\r\n"}}},
    };
    for (const Row& row : rows) {
        ScratchFolder hand;
        for (const auto& file : row.files) hand.write(file.first, file.second);
        const std::string before = hand.listing();
        const ChildResult r = bank_.admin({"import", hand.path()});
        EXPECT_EQ(r.exitCode, 1) << row.name;
        EXPECT_EQ(r.err, "[错误]文件夹中没有账户文件，未导入任何内容：" + hand.path() + "\n") << row.name;
        EXPECT_EQ(hand.listing(), before) << row.name;
    }
}

// An import makes no two accounts of one value (0042 beside 42, which
// customers would take for one, and `open` refuses): refused, naming the
// account there, with nothing written in the database or the folder.
TEST_P(Database, AnImportMakesNoTwoAccountsOfOneValue) {
    struct Row {
        const char* name;
        std::vector<std::string> folderNumbers;
        std::string named;  // the number the refusal names; either, when empty
    };
    const Row rows[] = {
        {"the value of an account in the database", {"0123456"}, "123456"},
        {"two of one value in the folder", {"0777", "777"}, ""},
    };
    for (const Row& row : rows) {
        ScratchFolder hand;
        for (const std::string& number : row.folderNumbers) hand.writeAccount(number, "pw", "10");
        const ChildResult r = bank_.admin({"import", hand.path()});
        EXPECT_EQ(r.exitCode, 1) << row.name << "\n" << r.out;
        EXPECT_TRUE(has(r.err, "只差开头的 0（客户会把两者当作同一个账号）：" + row.named)) << row.name << "\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(hand.path() + "/.atm-bank.moved")) << row.name;
        for (const std::string& number : row.folderNumbers) {
            EXPECT_TRUE(has(bank_.machine(number + "\n").out, "该账户不存在")) << row.name << " " << number;
        }
    }
    expectTotal(start_);
}

// An import refused for a number already in the database names it with its
// control characters made visible (a CSI in UTF-8 here): the name comes from
// a file of the folder.
TEST_P(Database, AnImportRefusedNamesTheNumberMadeVisible) {
    ScratchFolder first, second;
    first.writeAccount("7\xc2\x9b" "2J", "pw", "10");
    second.writeAccount("7\xc2\x9b" "2J", "pw", "10");
    ASSERT_EQ(bank_.admin({"import", first.path()}).exitCode, 0);
    const ChildResult r = bank_.admin({"import", second.path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(has(r.err, "7\\xc2\\x9b2J\n")) << r.err;
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
}

// At a terminal, import and export count their accounts (no more), say the
// long step after the count while it lasts (the database's transaction, the
// folder's flush), and end the line before the result is printed.
TEST_P(Database, ImportAndExportSayTheirLastStepAndEndTheLineFirst) {
    ScratchFolder hand;
    hand.writeAccount("555", "pass5", "1");
    hand.writeAccount("666", "pass6", "2");
    ScratchFolder out;
    struct Row {
        std::vector<std::string> args;
        std::string count, step, result;
    };
    const Row rows[] = {
        {{"import", hand.path()}, "\rimport 2/2 (100%)", "正在写入数据库（全部或全不）……", "已导入 2 个账户"},
        {{"export", out.file("bank")}, "\rexport 5/5 (100%)", "正在写入磁盘并核对……", "已导出 5 个账户"},
    };
    std::vector<std::string> env = bank_.env();
    env.push_back("TERM=xterm");
    for (const Row& row : rows) {
        std::vector<std::string> command = row.args;
        command.insert(command.begin(), ATM_ADMIN_PROGRAM);
        TerminalRun run(command, folder_.path(), env, false);
        const int status = run.waitExit();
        const std::string screen = run.screen();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.args[0] << " " << status << "\n" << screen;
        const std::size_t count = screen.find(row.count);
        const std::size_t step = screen.find(row.step);
        const std::size_t result = screen.find(row.result);
        ASSERT_NE(count, std::string::npos) << row.args[0] << "\n" << screen;
        ASSERT_NE(result, std::string::npos) << row.args[0] << "\n" << screen;
        EXPECT_TRUE(step != std::string::npos && step < result) << row.args[0] << "\n" << screen;
        // The line drawn last, before the result, is the final count alone,
        // ended.
        const std::size_t last = screen.rfind(row.count, result);
        EXPECT_EQ(screen.substr(last, result - last).find(row.step), std::string::npos) << row.args[0] << "\n" << screen;
        EXPECT_EQ(screen.substr(result - 4, 4), "\x1b[K\n") << row.args[0] << "\n" << screen;
    }
}

// What the journal tells of an account.
TEST_P(Database, HistoryListsEveryPosting) {
    bank_.machine("123456\n1234\n1\n5\n2\n2.5\n4\n901120\n7\n6\n");
    const ChildResult mine = bank_.admin({"history", "123456"});
    const ChildResult theirs = bank_.admin({"history", "901120"});
    EXPECT_TRUE(has(mine.out, "存入  5  105  ")) << mine.out;
    EXPECT_TRUE(has(mine.out, "取出  2.5  102.5  ")) << mine.out;
    EXPECT_TRUE(has(mine.out, "转出  7  901120  95.5  ")) << mine.out;
    EXPECT_TRUE(has(theirs.out, "转入  7  123456  57  ")) << theirs.out;
    // For programs: RFC 4180 under English names, the kinds untranslated.
    const ChildResult csv = bank_.admin({"history", "123456", "--csv"});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out.substr(0, 48), "time,kind,amount,other,balance,machine,posting\r\n") << csv.out;
    EXPECT_TRUE(has(csv.out, ",transfer out,7,901120,95.5,")) << csv.out;
    EXPECT_TRUE(has(csv.out, ",deposit,5,,105,")) << csv.out;
    // An account the bank never had: said, status 1, nothing on standard output.
    const ChildResult unknown = bank_.admin({"history", "999"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(has(unknown.err, "[错误]该账户不存在：999")) << unknown.err;
}

// No server at start-up: a clear message naming the server, never its
// password, and status 1 at once (the guard only stops a hang). Rows: a
// server that is not there; addresses libpq cannot read, whose words about
// them would quote the address or its password.
TEST(DatabaseEngine, NoServerAtStartUp) {
    ScratchFolder folder;
    struct Row {
        const char* name;
        std::string address;
        std::string named;  // the server named, or "" when the address does not read
    };
    const Row rows[] = {
        {"a server that is not there", "postgresql://atm:SeCrEt-77@/bank?host=" + folder.path(),
         "host=" + folder.path() + " "},
        {"an IPv6 host without its closing bracket", "postgresql://atm:SeCrEt-77@[::1", ""},
        {"a stray character after an IPv6 host", "postgresql://atm:SeCrEt-77@[::1]x/bank", ""},
        {"a password with a broken percent escape", "postgresql://atm:SeCrEt%ZZ77@127.0.0.1:1/bank", ""},
        {"a password with an escaped NUL", "postgresql://atm:SeCrEt%0077@127.0.0.1:1/bank", ""},
    };
    for (const Row& row : rows) {
        for (const std::string& program : {std::string(ATM_FAST_PROGRAM), std::string(ATM_ADMIN_PROGRAM)}) {
            SCOPED_TRACE(std::string(row.name) + ", " + program);
            std::vector<std::string> command = {"/usr/bin/timeout", "60", program};
            if (program == ATM_ADMIN_PROGRAM) command.push_back("list");
            const ChildResult r = runCommand(command, folder.path(), "",
                                             {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + row.address});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(has(r.err, "无法连接数据库服务器：" + row.named)) << r.err;
            EXPECT_FALSE(has(r.out + r.err, "SeCrEt")) << r.out << r.err;
        }
    }
    // The server's name and libpq's words about it (which name the socket)
    // are shown with their control characters made visible.
    const std::string escaped = "postgresql:///bank%1B%5B2J?host=" + folder.path() + "%2Fx%1B%5B2J";
    const ChildResult r = runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, folder.path(), "",
                                     {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + escaped});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "dbname=bank\\x1b[2J")) << r.err;
    EXPECT_TRUE(has(r.err, "/x\\x1b[2J/.s.PGSQL")) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// Host, IP address and port lists that do not pair up are refused at the
// start with libpq's own words, before any host is tried: no host is tried
// on a port (or at an IP address) the address did not give it.
TEST(DatabaseEngine, ListsOfHostsAndPortsThatDoNotPairUpAreRefused) {
    ScratchFolder folder;
    const std::string a = folder.path() + "/a", b = folder.path() + "/b";
    struct Row {
        const char* name;
        std::string query;
        const char* refusal;  // "" when the lists pair up (every host's reason then)
    };
    const Row rows[] = {
        {"three ports for two hosts", "host=" + a + "," + b + "&port=6001,6002,6003",
         "could not match 3 port numbers to 2 hosts"},
        {"two ports for three hosts", "host=" + a + "," + b + "," + a + "&port=6001,6002",
         "could not match 2 port numbers to 3 hosts"},
        {"two names for one IP address", "host=" + a + "," + b + "&hostaddr=127.0.0.1&port=1",
         "could not match 2 host names to 1 hostaddr values"},
        {"two ports for two IP addresses and no names", "hostaddr=127.0.0.1,127.0.0.1&port=1,1", ""},
        {"one port for all", "host=" + a + "," + b + "&port=6001", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ChildResult r =
            runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, folder.path(), "",
                       {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=postgresql://atm@/bank?" + row.query});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, "无法连接数据库服务器：")) << r.err;
        if (*row.refusal != '\0') {
            EXPECT_TRUE(has(r.err, std::string(row.refusal) + "\n")) << r.err;
        } else {
            EXPECT_FALSE(has(r.err, "could not match")) << r.err;
        }
    }
}

// The hosts of a service file, named by the address or by PGSERVICE, are
// tried one by one as the address's own are: each host's reason is told.
TEST(DatabaseEngine, AServiceFilesHostsAreEachTried) {
    ScratchFolder folder;
    const std::string a = folder.path() + "/a", b = folder.path() + "/b", services = folder.path() + "/services";
    std::ofstream(services) << "[pair]\nhost=" << a << "," << b << "\nport=6001,6002\ndbname=bank\n";
    struct Row {
        const char* name;
        std::string address, service;
    };
    const Row rows[] = {
        {"named by the address", "postgresql:///bank?service=pair", ""},
        {"named by PGSERVICE", "postgresql:///bank", "PGSERVICE=pair"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + row.address,
                                                "PGSERVICEFILE=" + services};
        if (!row.service.empty()) environment.push_back(row.service);
        const ChildResult r =
            runCommand({"/usr/bin/timeout", "60", ATM_FAST_PROGRAM}, folder.path(), "", environment);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, a + "/.s.PGSQL.6001") && has(r.err, b + "/.s.PGSQL.6002")) << r.err;
    }
}

// No server at start-up with someone at the terminal: the fatal path of the
// database engine says that it waits for a key, in the language of the
// screens, as the folder's does, and ends at the key with status 1.
TEST(DatabaseEngine, NoServerAtStartUpSaysItWaitsForAKey) {
    ScratchFolder folder;
    struct Row {
        const char* locale;
        const char* fatal;
        const char* waiting;
    };
    const Row rows[] = {
        {"LC_ALL=C.UTF-8", "无法连接数据库服务器：host=", "按任意键退出……\n"},
        {"LC_ALL=en_US.UTF-8", "Cannot connect to the database server: host=", "Press any key to exit...\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        TerminalRun machine(ATM_FAST_PROGRAM, folder.path(),
                            {"PATH=/usr/bin:/bin", "TERM=xterm", row.locale,
                             "ATM_BANK=postgresql:///bank?host=" + folder.path()});
        ASSERT_TRUE(machine.waitFor(row.fatal)) << machine.screen();
        ASSERT_TRUE(machine.waitFor(row.waiting)) << machine.screen();
        ASSERT_TRUE(machine.waitForKeyMode());
        EXPECT_EQ(machine.waitExit(300), -1) << "ended without waiting for a key";
        machine.type("x");
        const int status = machine.waitExit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// ATM_BANK: empty for the folder, a PostgreSQL address for the database,
// anything else a usage error.
TEST(DatabaseEngine, EngineChoice) {
    ScratchFolder folder;
    struct Row {
        std::vector<std::string> command;
        std::string bank;
        int status;
        std::string out, err;
    };
    const Row rows[] = {
        {{ATM_FAST_PROGRAM}, "mysql://x", 2, "", "ATM_BANK 应为空"},
        {{ATM_ADMIN_PROGRAM, "list"}, "/tmp/bank", 2, "", "ATM_BANK 应为空"},
        {{ATM_FAST_PROGRAM, "--version"}, "", 0, "，银行引擎：文件夹\n", ""},
        {{ATM_ADMIN_PROGRAM, "--version"}, "postgres://nowhere/x", 0, "，银行引擎：PostgreSQL\n", ""},
        {{ATM_FAST_PROGRAM, "--version"}, "postgresql://nowhere/x", 0, "，银行引擎：PostgreSQL\n", ""},
        // An engine's name is no address.
        {{ATM_FAST_PROGRAM}, "postgres", 2, "", "ATM_BANK 应为空"},
        {{ATM_ADMIN_PROGRAM, "list"}, "folder", 2, "", "ATM_BANK 应为空"},
        {{ATM_ADMIN_PROGRAM, "history", "1"}, "", 1, "", "[错误]此命令只用于数据库引擎：history"},
    };
    for (const Row& row : rows) {
        const ChildResult r = runCommand(row.command, folder.path(), "",
                                         {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + row.bank});
        EXPECT_EQ(r.exitCode, row.status) << row.command.back() << " " << row.bank;
        EXPECT_TRUE(has(r.out, row.out)) << row.command.back() << " " << row.bank << ": " << r.out;
        EXPECT_TRUE(has(r.err, row.err)) << row.command.back() << " " << row.bank << ": " << r.err;
    }
}

}  // namespace
