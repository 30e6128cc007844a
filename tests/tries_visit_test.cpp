// Password tries as a crowd, a killer and a guesser play them: right
// passwords on many machines at once, machines killed while a try is
// checked, near misses on a bare password, and the count an operator resets.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "childRun.h"
#include "visit.h"

namespace {

using namespace screenText;

const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"};

class Tries : public Visit {
protected:
    // A machine of its own at the password entry of `number`.
    std::unique_ptr<TerminalRun> machineAtPassword(const std::string& number) {
        auto machine = std::make_unique<TerminalRun>(ATM_FAST_PROGRAM, folder_.path(), kEnvironment);
        EXPECT_TRUE(machine->waitFor(kAccountPrompt));
        machine->type(number + "\r");
        EXPECT_TRUE(machine->waitFor(kPasswordPrompt));
        EXPECT_TRUE(machine->waitForKeyMode());
        return machine;
    }
    // How many of the card's three try slots (bytes of ".<number>.trying")
    // other processes hold now.
    int slotsHeld(const std::string& number) { return ::slotsHeld(folder_, number); }
};

// Right passwords typed on four machines at the same moment, several rounds:
// the card is never kept and no count is left.
TEST_F(Tries, RightPasswordsOnManyMachinesAtOnceNeverKeepTheCard) {
    // A real stored form, so that the checks overlap.
    folder_.writeAccount("123456", "1234", "100", 600000);
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<TerminalRun>> machines;
        for (int i = 0; i < 4; ++i) machines.push_back(machineAtPassword("123456"));
        for (auto& machine : machines) machine->type("1234\r");
        for (auto& machine : machines) EXPECT_TRUE(machine->waitFor(kChoicePrompt)) << "round " << round << machine->screen();
        EXPECT_EQ(folder_.read(".123456.kept"), "<missing>") << "round " << round;
        EXPECT_EQ(folder_.read(".123456.tries"), "<missing>") << "round " << round;
        if (HasFailure()) break;
    }
}

// Guesses on several machines at once are no more than one machine gets:
// with three wrong guesses being checked (their machines stopped in the
// middle, as a hung share or a debugger would), a fourth machine's guess,
// right though it is, waits for their verdicts, and then the card is kept.
TEST_F(Tries, NoFourthGuessWhileThreeAreBeingChecked) {
    // A slow stored form (each check takes seconds), so that the three
    // guessers are stopped in the middle of their checks however busy the
    // machine is.
    folder_.writeAccount("123456", "1234", "100", 10000000);
    std::vector<std::unique_ptr<TerminalRun>> guessers;
    for (int i = 0; i < 3; ++i) guessers.push_back(machineAtPassword("123456"));
    auto fourth = machineAtPassword("123456");
    for (int i = 0; i < 3; ++i) guessers[i]->type("guess" + std::to_string(i) + "\r");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (slotsHeld("123456") < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& guesser : guessers) guesser->sendSignal(SIGSTOP);
    ASSERT_EQ(slotsHeld("123456"), 3) << "the three guesses were not all being checked";
    fourth->type("1234\r");
    EXPECT_FALSE(fourth->waitFor(kChoicePrompt, 1500)) << "a fourth guess was checked while three were";
    for (auto& guesser : guessers) guesser->sendSignal(SIGCONT);
    // Each guesser ends on the confiscation, or on the password prompt again.
    const auto settled = [](const std::string& screen) {
        const std::size_t wrongAt = screen.find(kWrongPassword);
        return wrongAt != std::string::npos && (screen.find(kConfiscated, wrongAt) != std::string::npos ||
                                                screen.find(kPasswordPrompt, wrongAt) != std::string::npos);
    };
    int wrong = 0;
    for (auto& guesser : guessers) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!settled(guesser->screen()) && std::chrono::steady_clock::now() < until) {
            guesser->waitFor(kWrongPassword, 50);
        }
        EXPECT_TRUE(settled(guesser->screen())) << guesser->screen();
        wrong += guesser->screen().find(kConfiscated) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(wrong, 1) << "the third wrong guess keeps the card";
    EXPECT_TRUE(fourth->waitFor(kCardKept, 60000));
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
    EXPECT_EQ(balanceIn("123456"), "100");
}

// A machine killed while it checks a try gave the customer no verdict: the
// try counts for nothing, right or wrong, however many such kills. Each
// machine is killed once it holds a try slot (its check has begun); a kill
// counts as landing in the check only when no verdict was shown. A wrong try
// whose 302 was shown is counted, and the third in a row still keeps the card.
TEST_F(Tries, AMachineKilledWhileATryIsCheckedCountsNothing) {
    folder_.writeAccount("123456", "1234", "100", 600000);
    int landed = 0;
    for (const char* typed : {"1234", "1234", "1234", "bad1", "bad2", "bad3"}) {
        auto machine = machineAtPassword("123456");
        machine->type(std::string(typed) + "\r");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (slotsHeld("123456") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool checking = slotsHeld("123456") > 0;
        machine->sendSignal(SIGKILL);
        machine->waitExit();
        const std::string screen = machine->screen();
        const bool verdict = screen.find(kWrongPassword) != std::string::npos ||
                             screen.find(kMenuHeading) != std::string::npos ||
                             screen.find(kConfiscated) != std::string::npos;
        if (checking && !verdict) ++landed;
        if (screen.find(kWrongPassword) != std::string::npos) {
            EXPECT_NE(folder_.read(".123456.tries"), "<missing>") << typed << ": a shown 302 was not counted";
        }
        if (HasFailure()) return;
    }
    EXPECT_GE(landed, 4) << "too few kills landed inside a check (a slot held, no verdict shown)";
    EXPECT_EQ(folder_.read(".123456.kept"), "<missing>");
    // The customer then has the three tries the rule gives, no fewer, no more.
    unlink(folder_.file(".123456.tries").c_str());
    start(ATM_FAST_PROGRAM);
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("x\r");
    see(kWrongPassword);
    // The wrong try is in the file by the time its answer shows.
    EXPECT_EQ(folder_.read(".123456.tries"), "1\r\n");
    refusedPasswords({"y", "z"});
    see(kConfiscated);
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
}

// On an account whose file holds a bare password (as the demo files do),
// only the password itself logs in. (An empty entry is no try at all: it goes
// back to the number prompt, way_back_visit_test.)
TEST_F(Tries, NearMissesOnABarePasswordNeverLogIn) {
    struct Row {
        const char* name;
        std::string password;  // in the file
        std::string typed;
    };
    const std::string kilo(1025, 'k');
    const Row rows[] = {
        {"prefix", "1234", "123"},         {"longer", "1234", "12345"},
        {"other case", "abc", "ABC"},    {"trailing space", "1234", "1234 "}, {"1025 bytes, longer typed", kilo, kilo + "k"},
        {"1025 bytes, same typed", kilo, kilo},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        folder_.write("123456.txt", "123456\r\n" + r.password + "\r\n100\r\n");
        unlink(folder_.file(".123456.tries").c_str());
        start(ATM_FAST_PROGRAM);
        failed_ = false;
        ASSERT_TRUE(atPasswordKeys("123456"));
        terminal().type(r.typed + "\r");
        see(kWrongPassword + kPasswordPrompt);
        EXPECT_EQ(terminal().screen().find(kMenuHeading), std::string::npos);
        EXPECT_EQ(folder_.read("123456.txt"), "123456\r\n" + r.password + "\r\n100\r\n");
        if (HasFailure()) return;
    }
}

// Keys typed while another machine holds the bank lock, right after the
// number, are the password's: never echoed, and the try is not lost.
TEST_F(Tries, APasswordTypedWhileTheLockIsHeldIsNeitherEchoedNorLost) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    // This test's own process holds the bank lock as another machine would.
    const int fd = open(folder_.file(".atm-bank.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_SETLKW, &hold), 0);
    terminal().type("123456\r");
    see("123456\n");
    const pid_t machine = terminal().foregroundJob();
    EXPECT_TRUE(within5s([&] { return waitsForALock(machine); })) << "the machine never waited for the bank lock";
    terminal().type("1234\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(terminal().screen().find("1234\n"), std::string::npos) << "echoed while the lock was held";
    close(fd);
    see(kPasswordPrompt);
    see(kChoicePrompt);
    EXPECT_EQ(terminal().screen().find("1234\n"), std::string::npos) << terminal().screen();
    EXPECT_EQ(folder_.read(".123456.tries"), "<missing>");
}

}  // namespace
