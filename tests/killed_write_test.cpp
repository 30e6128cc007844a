// Programs killed (SIGKILL) at random moments around card return and a
// transfer: once the next machine has taken the bank lock, every account file
// holds its old or its new content, never a torn one, and money moves in both
// files or in neither. Also on the demo files, whose bare passwords get a
// stored form (a fresh salt each run) at the login: there each file is
// whole and holds its old or its new balance.
#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <thread>

#include "childRun.h"
#include "testSeed.h"
#include "visit.h"

namespace {

// What the next machine sees: it takes the bank lock (a refused number is
// looked up under it), which completes or drops what a dead one left.
void nextMachineLooks(const std::string& folder) {
    ChildResult r = runProgram(ATM_FAST_PROGRAM, folder, "000\n", {});
    ASSERT_EQ(r.exitCode, 0);
}

pid_t startScripted(const std::string& folder, const std::string& script) {
    return startInBackground(ATM_FAST_PROGRAM, folder, script);
}

struct Scenario {
    const char* name;
    std::string script;
    const char* fromBalance;  // 123456 after the visit
    const char* toBalance;    // 901120 after the visit
    bool demoFiles;           // the folder holds the demo files (bare passwords)
    int trials;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class KilledWrites : public Visit, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override {
        Visit::SetUp();
        if (!GetParam().demoFiles) return;
        writeDemoFiles(folder_);
    }
    // What is compared of a file: its content, or on the demo files its
    // balance when the file is whole.
    std::string state(const std::string& name) {
        const std::string content = folder_.read(name);
        if (!GetParam().demoFiles) return content;
        const AccountLines lines = splitAccountFile(content);
        return lines.crlf ? "balance " + lines.balance : content;
    }
};

TEST_P(KilledWrites, EveryFileIsOldOrNewAndMoneyIsConserved) {
    const Scenario& scenario = GetParam();
    const std::string oldFrom = folder_.read("123456.txt");
    const std::string oldTo = folder_.read("901120.txt");
    const std::string oldFromState = state("123456.txt"), oldToState = state("901120.txt");
    const std::string others = folder_.read("158100.txt");

    // One visit that runs to the end gives the new contents and its length.
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = startScripted(folder_.path(), scenario.script);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto fullRun = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string newFrom = state("123456.txt");
    const std::string newTo = state("901120.txt");
    ASSERT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, scenario.fromBalance);
    ASSERT_EQ(splitAccountFile(folder_.read("901120.txt")).balance, scenario.toBalance);

    std::mt19937 random(testSeed());
    const long long spanUs = std::chrono::duration_cast<std::chrono::microseconds>(fullRun).count() + 2000;
    std::map<std::string, int> outcomes;
    int inside = 0;  // kills that left a posting's temporary file or intent record
    const int kTrials = scenario.trials;
    // One kill in thirty inside the writes (five of 150): fewer, and the run
    // would show nothing about them. Where kills land elsewhere more often (a
    // slow start under the sanitizers), more are made, up to six times as many.
    const int kFloor = std::max(1, kTrials / 30);
    for (int trial = 0; trial < kTrials || (inside < kFloor && trial < 6 * kTrials); ++trial) {
        folder_.write("123456.txt", oldFrom);
        folder_.write("901120.txt", oldTo);
        // Each trial is one visit: the tries a killed login left count
        // elsewhere (the login tests), not here.
        unlink(folder_.file(".123456.tries").c_str());
        pid = startScripted(folder_.path(), scenario.script);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % spanUs));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);

        const std::string left = folder_.listing();
        if (left.find(".tmp") != std::string::npos || left.find(".atm-transfer.") != std::string::npos) ++inside;
        nextMachineLooks(folder_.path());
        const std::string from = state("123456.txt");
        const std::string to = state("901120.txt");
        const bool fromOld = from == oldFromState, fromNew = from == newFrom;
        const bool toOld = to == oldToState, toNew = to == newTo;
        ASSERT_TRUE(fromOld || fromNew) << "trial " << trial << ": 123456.txt torn: [" << from << "]";
        ASSERT_TRUE(toOld || toNew) << "trial " << trial << ": 901120.txt torn: [" << to << "]";
        ASSERT_FALSE(fromOld && !fromNew && toNew && !toOld) << "trial " << trial << ": credit without debit";
        ASSERT_FALSE(fromNew && !fromOld && toOld && !toNew && oldToState != newTo)
            << "trial " << trial << ": debit without credit";
        ASSERT_EQ(folder_.read("158100.txt"), others);
        outcomes[std::string("123456 ") + (fromNew ? "new" : "old") + ", 901120 " + (toOld ? "old" : "new") +
                 (left.find(".atm-transfer.") != std::string::npos ? " (completed from the intent record)" : "")]++;
        ASSERT_EQ(listingBesidesTries(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt")
            << "trial " << trial << ": left behind after the next machine took the lock (before: " << left << ")";
    }
    for (const auto& outcome : outcomes) std::cout << "  " << outcome.first << ": " << outcome.second << "\n";
    std::cout << "  killed in the middle of a write: " << inside << "\n";
    EXPECT_GE(inside, kFloor) << "too few kills landed inside a posting's writes to show anything";

    // A full visit after all the kills cleans up and reaches the new state.
    folder_.write("123456.txt", oldFrom);
    folder_.write("901120.txt", oldTo);
    pid = startScripted(folder_.path(), scenario.script);
    waitpid(pid, &status, 0);
    EXPECT_EQ(state("123456.txt"), newFrom);
    EXPECT_EQ(state("901120.txt"), newTo);
}

// A transfer writes both files and card return writes the first again; a
// deposit is written at once and again at card return.
INSTANTIATE_TEST_SUITE_P(Visits, KilledWrites,
                         ::testing::Values(Scenario{"transfer", "123456\n1234\r4\n901120\n30\n6\n", "70", "80", false, 150},
                                           Scenario{"deposit", "123456\n1234\r1\n5\n6\n", "105", "50", false, 150},
                                           Scenario{"transferOnDemoFiles", "123456\n1234\r4\n901120\n30\n6\n", "70", "530", true, 40}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
