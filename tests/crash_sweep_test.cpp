// Every crash point of a visit, deterministically: the machine is killed
// (SIGKILL, through strace's fault injection) just before the K-th rename,
// the K-th fsync and the K-th unlink, for every K the visit reaches. Then the
// next machine looks: each account pair is old or new, never mixed, every
// file is whole, a kept mark is whole or absent, and nothing else is left.
// Also on the demo files, whose bare passwords get a stored form (a fresh
// salt each run) at the login: there the balances are compared. Every wrong
// try whose answer was on the screen is counted in the folder.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "childRun.h"
#include "skipOrFail.h"
#include "visit.h"

namespace {

using namespace screenText;

struct Sweep {
    const char* name;
    std::string script;
    std::string firstPart;  // a script whose end state may also stand (its postings done), or empty
    bool demoFiles;         // the folder holds the demo files (bare passwords)
};

void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.name; }

class CrashSweep : public Visit, public ::testing::WithParamInterface<Sweep> {
protected:
    void SetUp() override {
        Visit::SetUp();
        if (GetParam().demoFiles) useDemoFiles();
    }
    void reset() {
        for (const std::string& name : splitListing(folder_.listing())) unlink(folder_.file(name).c_str());
        Visit::SetUp();
        if (GetParam().demoFiles) useDemoFiles();
    }
    void useDemoFiles() {
        writeDemoFiles(folder_);
    }
    // Runs the visit under strace, killed before the K-th call of `calls`;
    // true when the visit ended by itself (it never made that call). `shown`
    // takes what the machine had shown.
    bool runKilledAt(const std::string& calls, int k, std::string& shown) {
        ChildResult r = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                    "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(k), ATM_FAST_PROGRAM},
                                   // LeakSanitizer's check at exit cannot run under a tracer.
                                   folder_.path(), GetParam().script,
                                   {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0", "LC_ALL=C.UTF-8"});
        shown = r.out;
        return r.exitCode == 0;
    }
    // The wrong tries shown since the last right password are in the count,
    // or the card is kept.
    void expectShownTriesCounted(const std::string& shown, const std::string& where) {
        if (folder_.read(".123456.kept") != "<missing>") return;
        const std::size_t sinceRight = shown.rfind(kMenuHeading);
        int answered = 0;
        for (std::size_t at = shown.find(kWrongPassword, sinceRight == std::string::npos ? 0 : sinceRight);
             at != std::string::npos; at = shown.find(kWrongPassword, at + 1)) {
            ++answered;
        }
        EXPECT_EQ(shown.find(kConfiscated), std::string::npos) << where << ": a confiscation shown, no mark";
        const std::string count = folder_.read(".123456.tries");
        const int counted = count == "<missing>" ? 0 : std::atoi(count.c_str());
        EXPECT_GE(counted, answered) << where << ": a wrong try answered but not counted";
    }
    // Each file's content; on the demo files each account's balance (its
    // file whole: three CR LF lines).
    std::map<std::string, std::string> contents() {
        std::map<std::string, std::string> out;
        for (const char* name : {"123456.txt", "901120.txt", "158100.txt", ".123456.kept"}) {
            out[name] = folder_.read(name);
            if (!GetParam().demoFiles || out[name] == "<missing>" || name[0] == '.') continue;
            const AccountLines lines = splitAccountFile(out[name]);
            out[name] = lines.crlf ? "balance " + lines.balance : "torn: " + out[name];
        }
        return out;
    }
};

TEST_P(CrashSweep, TheNextMachineSeesTheOldStateOrTheNewNeverAMix) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    // The states that may stand: before the visit, after its first part, after it.
    std::vector<std::map<std::string, std::string>> states = {contents()};
    if (!GetParam().firstPart.empty()) {
        ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), GetParam().firstPart, {}).exitCode, 0);
        states.push_back(contents());
        reset();
    }
    ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), GetParam().script, {}).exitCode, 0);
    states.push_back(contents());

    int crashes = 0;
    for (const std::string calls : {"rename,renameat,renameat2", "fsync,fdatasync", "unlink,unlinkat"}) {
        for (int k = 1;; ++k) {
            reset();
            ASSERT_LT(k, 100) << calls << ": the visit never ends";
            std::string shown;
            if (runKilledAt(calls, k, shown)) break;
            ++crashes;
            const std::string left = folder_.listing();
            expectShownTriesCounted(shown, calls + " #" + std::to_string(k));
            // The next machine takes the bank lock (a refused number is
            // looked up under it).
            ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), "000\n", {}).exitCode, 0);
            const std::map<std::string, std::string> now = contents();
            const std::string where = "killed before " + calls + " #" + std::to_string(k) + ", left: " + left;
            bool known = false;
            for (const auto& state : states) known = known || now == state;
            EXPECT_TRUE(known) << where << "\n123456.txt: " << now.at("123456.txt") << "\n901120.txt: "
                               << now.at("901120.txt") << "\n.123456.kept: " << now.at(".123456.kept");
            const bool kept = now.at(".123456.kept") != "<missing>";
            EXPECT_EQ(listingBesidesTries(),
                      std::string(kept ? ".123456.kept " : "") + ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt")
                << where;
        }
    }
    EXPECT_GT(crashes, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Visits, CrashSweep,
    ::testing::Values(Sweep{"transfer", "123456\n1234\n4\n901120\n30\n6\n", "", false},
                      Sweep{"deposit", "123456\n1234\n1\n5\n6\n", "", false},
                      Sweep{"wrongTries", "123456\nx\ny\n", "", false},
                      Sweep{"confiscation", "123456\n1234\n2\n10\n5\nx\ny\nz\n", "123456\n1234\n2\n10\n", false},
                      // The login's write of the stored form may stand alone.
                      Sweep{"transferOnDemoFiles", "123456\n1234\n4\n901120\n30\n6\n", "123456\n1234\n6\n", true}),
    [](const ::testing::TestParamInfo<Sweep>& info) { return info.param.name; });

// A transfer killed between its debit and its credit, then the machine that
// completes it killed at each step of that recovery (every rename, fsync and
// unlink it makes), then a third machine: the pair is the transfer's new
// one, and no record is left or set aside (the recovery keeps its record
// naming the very files it writes, so that the next one still knows them).
TEST_F(Visit, ARecoveryKilledAtEachStepIsCompletedByTheNextMachine) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0", "LC_ALL=C.UTF-8"};
    const auto killedAt = [&](const std::string& calls, int k, const std::string& script) {
        return runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                           "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(k), ATM_FAST_PROGRAM},
                          folder_.path(), script, env)
                   .exitCode != 0;
    };
    const std::string start[2] = {folder_.read("123456.txt"), folder_.read("901120.txt")};
    ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\n1234\n4\n901120\n30\n6\n", {}).exitCode, 0);
    const std::string done[2] = {folder_.read("123456.txt"), folder_.read("901120.txt")};
    int recoveries = 0;
    for (const std::string calls : {"rename,renameat,renameat2", "fsync,fdatasync", "unlink,unlinkat"}) {
        for (int k = 1;; ++k) {
            ASSERT_LT(k, 50) << calls;
            folder_.write("123456.txt", start[0]);
            folder_.write("901120.txt", start[1]);
            // The record, then the debit: killed before the credit's rename.
            ASSERT_TRUE(killedAt("rename,renameat,renameat2", 3, "123456\n1234\n4\n901120\n30\n6\n"));
            ASSERT_EQ(folder_.read("123456.txt"), done[0]) << "the debit was not made";
            ASSERT_EQ(folder_.read("901120.txt"), start[1]) << "the credit was made";
            const bool killed = killedAt(calls, k, "000\n");
            ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), "000\n", {}).exitCode, 0);
            const std::string where = "recovery killed before " + calls + " #" + std::to_string(k);
            EXPECT_EQ(folder_.read("123456.txt"), done[0]) << where;
            EXPECT_EQ(folder_.read("901120.txt"), done[1]) << where;
            EXPECT_EQ(listingBesidesTries(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt") << where;
            if (!killed) break;
            ++recoveries;
        }
    }
    EXPECT_GT(recoveries, 3);
}

}  // namespace
