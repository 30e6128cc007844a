// Money is never created or destroyed: the tricks a customer after free cash
// would try, random visits whose confirmations must add up to the files
// exactly, and several machines working one folder at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "childRun.h"
#include "ledger.h"
#include "testSeed.h"
#include "visit.h"

namespace {

using namespace screenText;

class Money : public Visit {
protected:
    // Random tests draw from the fixed test seed (testSeed.h: ATM_TEST_SEED
    // gives another), printed again when one fails.
    void SetUp() override {
        Visit::SetUp();
        seed_ = testSeed();
        random_.seed(seed_);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << "  seed " << seed_ << " (ATM_TEST_SEED=" << seed_ << " replays it)\n";
    }
    // The exact sum of the balances as the test starts.
    decimal::Total startingTotal() {
        decimal::Total total;
        std::string why;
        EXPECT_TRUE(totalOfFiles(folder_, total, why)) << why;
        return total;
    }

    ChildResult script(const std::string& input) {
        return runProgram(ATM_FAST_PROGRAM, folder_.path(), input, {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    }

    unsigned seed_ = 0;
    std::mt19937 random_;
};

// Each row is a visit someone might try for free cash; the files must end
// exactly as given, and the screen must show (or never show) the text.
TEST_F(Money, TricksThatOnceMadeOrLostMoneyAreRefusedOrConserved) {
    const std::string stored = splitAccountFile(folder_.read("123456.txt")).password;
    struct Row {
        const char* name;
        std::string balance123456;  // before the visit
        std::string input;
        std::string after123456, after901120;
        std::string shown, notShown;
    };
    const Row rows[] = {
        {"NUL in the target number", "100", std::string("123456\n1234\r4\n123456.txt\0\n100\n", 27), "100", "50",
         kNoAccount, kTransferred},
        {"withdraw, then confiscated in the password change", "100", "123456\n1234\r2\n100\n5\nx\rx\rx\r", "0", "50",
         kWithdrawn + "100\n", ""},
        {"withdraw 4 from 1e+08", "1e+08", "123456\n1234\r2\n4\n", "1e+08", "50", kAmountTooPrecise, kWithdrawn},
        {"2.1 + 123456", "2.1", "123456\n1234\r1\n123456\n", "2.1", "50", kAmountTooPrecise, kDeposited},
        {"99999.9 + 0.01", "99999.9", "123456\n1234\r1\n0.01\n", "99999.9", "50", kAmountTooPrecise, kDeposited},
        {"100 + 0.000001", "100", "123456\n1234\r1\n0.000001\n", "100", "50", kAmountTooPrecise, kDeposited},
        {"seven digits typed", "100", "123456\n1234\r1\n1234567\n", "100", "50", kAmountTooPrecise, kDeposited},
        {"transfer out of 1e+08", "1e+08", "123456\n1234\r4\n901120\n4\n", "1e+08", "50", kAmountTooPrecise,
         kTransferred},
        {"1,000", "100", "123456\n1234\r1\n1,000\n", "100", "50", kBadAmount, kDeposited},
        {"0x20", "100", "123456\n1234\r1\n0x20\n", "100", "50", kBadAmount, kDeposited},
        {"12abc", "100", "123456\n1234\r1\n12abc\n", "100", "50", kBadAmount, kDeposited},
        {"choice 2+50", "100", "123456\n1234\r2+50\n", "100", "50", kBadChoice, kWithdrawPrompt},
        {"choice 1.5", "100", "123456\n1234\r1.5\n", "100", "50", kBadChoice, kDepositPrompt},
        {"-0", "100", "123456\n1234\r2\n-0\n", "100", "50", kNegativeAmount, kWithdrawn},
        {"-0.5", "100", "123456\n1234\r1\n-0.5\n", "100", "50", kNegativeAmount, kDeposited},
        {"exact cents", "0.1", "123456\n1234\r1\n0.2\n", "0.3", "50", kDeposited + "0.2\n", ""},
        {"password ended by LF in a pipe", "100", "123456\n1234\n1\n50\n", "150", "50", kDeposited + "50\n", ""},
        {"a word of 5000 digits", "100", "123456\n1234\r1\n" + std::string(5000, '9') + "\n", "100", "50",
         kBadAmount, kDeposited},
        {"-1234567: negative before too precise", "100", "123456\n1234\r1\n-1234567\n", "100", "50",
         kNegativeAmount, kAmountTooPrecise},
        {"a word of exactly 1024 bytes is kept", "100", "123456\n1234\r1\n" + std::string(1022, '0') + "50\n", "150",
         "50", kDeposited + "50\n", ""},
        {"a word of 1025 bytes is refused whole", "100", "123456\n1234\r1\n" + std::string(1023, '0') + "50\n",
         "100", "50", kBadAmount, kDeposited},
    };
    for (const Row& row : rows) {
        folder_.write("123456.txt", "123456\r\n" + stored + "\r\n" + row.balance123456 + "\r\n");
        folder_.writeAccount("901120", "8888", "50");
        unlink(folder_.file(".123456.kept").c_str());
        ChildResult r = script(row.input);
        EXPECT_EQ(r.exitCode, 0) << row.name;
        EXPECT_EQ(balanceIn("123456"), row.after123456) << row.name;
        EXPECT_EQ(balanceIn("901120"), row.after901120) << row.name;
        if (!row.shown.empty()) {
            EXPECT_NE(r.out.find(row.shown), std::string::npos) << row.name << "\n" << r.out;
        }
        if (!row.notShown.empty()) {
            EXPECT_EQ(r.out.find(row.notShown), std::string::npos) << row.name << "\n" << r.out;
        }
    }
}

// Seeded random visits, one process each time; after every visit the files
// hold exactly the start plus every confirmed deposit minus every confirmed
// withdrawal, and every confirmed amount is one the customer typed.
TEST_F(Money, RandomVisitsBalanceTheBooksExactly) {
    std::mt19937& random = random_;
    decimal::Total expected = startingTotal();
    std::string why;
    for (int visit = 0; visit < 40; ++visit) {
        const std::string input = randomVisits(random, 1);
        ChildResult r = script(input);
        ASSERT_EQ(r.exitCode, 0) << "visit " << visit << ": " << input;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(r.out, confirmed)) << r.out;
        ASSERT_EQ(confirmed.ejected, 1) << "visit " << visit << ": " << input << "\n" << r.out;
        post(expected, confirmed);
        decimal::Total files;
        ASSERT_TRUE(totalOfFiles(folder_, files, why)) << why;
        ASSERT_EQ(files.text(), expected.text()) << "visit " << visit << ": " << input << "\n" << r.out;
        // Each confirmed amount is 0 (the fallback) or one the script typed.
        for (const auto* list : {&confirmed.deposits, &confirmed.withdrawals}) {
            for (const decimal::Number& n : *list) {
                const std::string shown = decimal::text(n);
                bool typed = shown == "0";
                for (const char* word : {"0.1", "0.01", "33.33", "99999.9", "500000", "0.001", "123456", "2.5", "50",
                                         "100000000"}) {
                    typed = typed || shown == word;
                }
                EXPECT_TRUE(typed) << "confirmed " << shown << ", which was never typed";
            }
        }
    }
}

// Three machines play random visits on one folder at once. None dies, every
// file stays a whole account that never goes below zero, nothing is left
// behind, and the books balance across all their screens.
TEST_F(Money, SeveralMachinesOnOneFolderLoseNothing) {
    std::mt19937& random = random_;
    decimal::Total expected = startingTotal();
    std::string why;
    const int kMachines = 3;
    std::vector<std::string> scripts;
    for (int m = 0; m < kMachines; ++m) scripts.push_back(randomVisits(random, 40));
    std::vector<ChildResult> results(kMachines);
    std::vector<std::thread> machines;
    for (int m = 0; m < kMachines; ++m) {
        machines.emplace_back([&, m] { results[m] = script(scripts[m]); });
    }
    for (std::thread& t : machines) t.join();
    int transfers = 0;
    for (int m = 0; m < kMachines; ++m) {
        EXPECT_EQ(results[m].exitCode, 0) << "machine " << m << ": " << results[m].err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(results[m].out, confirmed));
        EXPECT_EQ(confirmed.ejected, 40) << "machine " << m;
        transfers += confirmed.transfers;
        post(expected, confirmed);
    }
    decimal::Total files;
    ASSERT_TRUE(totalOfFiles(folder_, files, why)) << why;
    EXPECT_EQ(files.text(), expected.text());
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt");
    EXPECT_GT(transfers, 0);
}

// Machines killed at random moments while two others keep working: every
// file stays whole, and the books still balance exactly (the killed machines
// only move money between accounts, so whatever they did or did not finish
// creates and destroys nothing).
TEST_F(Money, MachinesKilledAmongWorkingOnesCreateNothing) {
    std::mt19937& random = random_;
    decimal::Total expected = startingTotal();
    std::string why;
    std::vector<std::string> scripts = {randomVisits(random, 30), randomVisits(random, 30)};
    std::vector<ChildResult> results(2);
    std::vector<std::thread> workers;
    for (int m = 0; m < 2; ++m) workers.emplace_back([&, m] { results[m] = script(scripts[m]); });
    for (int kill = 0; kill < 25; ++kill) {
        pid_t pid = startInBackground(ATM_FAST_PROGRAM, folder_.path(), randomTransfers(random, 3));
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (std::thread& t : workers) t.join();
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(results[m].exitCode, 0) << "machine " << m << ": " << results[m].err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(results[m].out, confirmed));
        post(expected, confirmed);
    }
    // The next machine to take the lock finishes what a killed one left.
    ASSERT_EQ(script("000\n").exitCode, 0);
    decimal::Total files;
    ASSERT_TRUE(totalOfFiles(folder_, files, why)) << why;
    EXPECT_EQ(files.text(), expected.text());
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt");
}

// Two machines returning cards and depositing on one account, 300 visits
// each: both stay alive and every confirmed deposit is in the file.
TEST_F(Money, TwoMachinesOnOneAccountKeepEveryDeposit) {
    std::string input;
    for (int v = 0; v < 300; ++v) input += "123456\n1234\n1\n1\n6\n";
    ChildResult a, b;
    std::thread first([&] { a = script(input); });
    std::thread second([&] { b = script(input); });
    first.join();
    second.join();
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    Confirmed ca, cb;
    ASSERT_TRUE(confirmedOn(a.out, ca));
    ASSERT_TRUE(confirmedOn(b.out, cb));
    EXPECT_EQ(ca.deposits.size() + cb.deposits.size(), 600u);
    EXPECT_EQ(balanceIn("123456"), "700");
}

// The number after `key` in /proc/<pid>/<entry>, or -1.
long procNumber(pid_t pid, const char* entry, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// Endless input that never ends a word: memory stays bounded. Measured once
// the machine has read more input than the bound (a machine that kept it
// all would hold more than that).
TEST_F(Money, EndlessInputKeepsMemoryBounded) {
    const long kBoundKb = 64 * 1024;
    pid_t pid = startInBackground(ATM_FAST_PROGRAM, folder_.path(), "", "/dev/zero");
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long readKb = 0;
    while ((readKb = procNumber(pid, "io", "rchar:") / 1024) < kBoundKb + 16 * 1024 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const long rssKb = procNumber(pid, "status", "VmRSS:");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_GE(readKb, kBoundKb + 16 * 1024) << "the machine read too little to tell";
    ASSERT_GT(rssKb, 0);
    EXPECT_LT(rssKb, kBoundKb) << "resident memory grew with the input";
}

}  // namespace
