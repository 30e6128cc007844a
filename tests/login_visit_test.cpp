// Logins as a person plays them at the terminal: the first screen, refused
// numbers, typed-ahead numbers, wrong passwords and confiscation, Backspace,
// the debug hint, signals during the password, and the real pause.
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>

#include "visit.h"

namespace {

using namespace screenText;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

const std::string kBanner = "\n  " + std::string(60, '$') + "\n  $" + std::string(58, ' ') + "$\n  $" +
                            std::string(20, ' ') + kBannerTitle + std::string(19, ' ') + "$\n  $" +
                            std::string(58, ' ') + "$\n  " + std::string(60, '$') + "\n\n";

TEST_F(Visit, FirstScreenIsTheClearedBannerAndTheAccountPrompt) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    EXPECT_EQ(terminal().screen(), kClear + kBanner + kAccountPrompt);
}

TEST_F(Visit, DebugProgramHintsTheAccountsOnceBeforeThePrompt) {
    start(ATM_DEBUG_FAST_PROGRAM);
    see(kAccountPrompt);
    EXPECT_EQ(terminal().screen(), kClear + kBanner + kHintAccounts + kAccountPrompt);
    enter("999");
    see(kNoAccount + kAccountPrompt);
    enter("123456");
    see(kPasswordPrompt);
    std::string screen = terminal().screen();
    EXPECT_EQ(screen.find(kHintAccounts), screen.rfind(kHintAccounts)) << "the hint came twice";
}

TEST_F(Visit, UnknownAndUnsafeNumbersAreRefusedWith301) {
    folder_.write("sub/../123456.txt", "");
    start(ATM_FAST_PROGRAM);
    for (const char* number : {"999", "../123456", "a\\b", "c:x", "123456.txt", "0123456"}) {
        see(kAccountPrompt);
        enter(number);
        see(kNoAccount);
    }
    see(kAccountPrompt);
    EXPECT_EQ(rest(), "") << "the screen was cleared or something more was shown";
}

TEST_F(Visit, TwoNumbersOnOneLineAreTakenOneAfterTheOther) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("999 123456");
    see("999 123456\n" + kNoAccount + kAccountPrompt + kPasswordPrompt);
}

TEST_F(Visit, ThreeWrongPasswordsKeepTheCardOnEveryMachineUntilTheBankReleasesIt) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("123456");
    for (const char* wrong : {"4321", "", "12345"}) {
        see(kPasswordPrompt);
        typePassword(wrong);
        see(std::string(std::string(wrong).size(), '*') + "\n" + kWrongPassword);
    }
    see(kConfiscated + kClear + kBanner + kAccountPrompt);
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
    // The same number is refused at once, with no password asked.
    enter("123456");
    see(kCardKept + kAccountPrompt);
    EXPECT_EQ(rest(), "");
    // A second machine started afterwards sees it too; other cards still work.
    TerminalRun second(ATM_FAST_PROGRAM, folder_.path(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(second.waitFor(kAccountPrompt));
    second.type("123456\r");
    ASSERT_TRUE(second.waitFor(kCardKept + kAccountPrompt));
    // Released by the bank: the right password is let in again.
    ASSERT_EQ(unlink(folder_.file(".123456.kept").c_str()), 0);
    enter("123456");
    see(kPasswordPrompt);
    typePassword("1234");
    see(kMenuHeading);
}

TEST_F(Visit, RightPasswordAtTheThirdTryOpensTheMenu) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("901120");
    refusedPasswords({"1", "2"});
    see(kPasswordPrompt);
    typePassword("8888");
    see("****\n" + kClear + kBanner + kMenuHeading);
}

TEST_F(Visit, BackspaceErasesTheLastStar) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("123456");
    see(kPasswordPrompt);
    // The terminal's erase key (DEL) and Ctrl-H both count, and do nothing on
    // an empty entry.
    typePassword("\x7f" "125\x7f" "3\b" "34");
    see("***\b \b*\b \b**\n" + kClear);
    see(kMenuHeading);
}

TEST_F(Visit, KeysTypedAfterTheNumberWaitForTheMenu) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("123456 3");
    see(kPasswordPrompt);
    typePassword("1234");
    see(kChoicePrompt);
    see(kBalance + "100\n");
}

TEST_F(Visit, SignalsDuringThePasswordRestoreTheTerminal) {
    struct Row {
        const char* name;
        int signal;
        bool typed;  // Ctrl-C at the keyboard rather than kill
    };
    const Row rows[] = {{"Ctrl-C", SIGINT, true},
                        {"SIGTERM", SIGTERM, false},
                        {"SIGHUP", SIGHUP, false},
                        {"SIGQUIT", SIGQUIT, false}};
    for (const Row& r : rows) {
        start(ATM_FAST_PROGRAM);
        failed_ = false;
        see(kAccountPrompt);
        enter("123456");
        see(kPasswordPrompt);
        ASSERT_TRUE(terminal().waitForKeyMode()) << r.name;
        terminal().type("12");
        see("**");
        if (r.typed) {
            terminal().type("\x03");
        } else {
            terminal().sendSignal(r.signal);
        }
        int status = terminal().waitExit();
        ASSERT_TRUE(WIFSIGNALED(status)) << r.name;
        EXPECT_EQ(WTERMSIG(status), r.signal) << r.name;
        struct termios t = terminal().settings();
        EXPECT_TRUE(t.c_lflag & ECHO) << r.name << ": echo left off";
        EXPECT_TRUE(t.c_lflag & ICANON) << r.name << ": canonical mode left off";
        EXPECT_TRUE(t.c_iflag & ICRNL) << r.name;
    }
}

TEST_F(Visit, CtrlDOnAnEmptyPasswordEndsTheProgram) {
    start(ATM_FAST_PROGRAM);
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("\x04");
    int status = terminal().waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(terminal().settings().c_lflag & ECHO);
    EXPECT_FALSE(exists(folder_.file(".123456.kept"))) << "end of input is no wrong password";
}

TEST_F(Visit, ASignalIgnoredAtStartStaysIgnored) {
    // As under nohup: SIGHUP ignored before the program starts.
    run_.reset(new TerminalRun({"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", ATM_FAST_PROGRAM}, folder_.path(),
                               {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}, false));
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("12");
    see("**");
    terminal().sendSignal(SIGHUP);
    EXPECT_EQ(terminal().waitExit(300), -1) << "the program died of a signal it was told to ignore";
    terminal().type("34\r");
    see(kChoicePrompt);
}

TEST_F(Visit, CtrlZDuringThePasswordGivesTheTerminalBackUntilTheJobContinues) {
    run_.reset(new TerminalRun({ATM_FAST_PROGRAM}, folder_.path(), {"LC_ALL=C.UTF-8"}, false, true));
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("12");
    see("**");
    terminal().type("\x1a");
    bool restored = false;
    for (int i = 0; i < 500 && !restored; ++i) {
        struct termios t = terminal().settings();
        restored = (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
        if (!restored) terminal().waitExit(10);
    }
    EXPECT_TRUE(restored) << "the stopped program left the terminal without echo";
    terminal().continueJob();
    ASSERT_TRUE(terminal().waitForKeyMode());
    terminal().type("34\r");
    see("**\n");
    see(kMenuHeading);
}

TEST_F(Visit, EndOfInputAtThePromptEndsTheProgramQuietly) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    terminal().type("\x04");
    int status = terminal().waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rest(), "\n");
}

TEST_F(Visit, DeliveredProgramPausesThreeSecondsAfterConfiscation) {
    start(ATM_PROGRAM);
    see(kAccountPrompt);
    enter("158100");
    for (int i = 0; i < 3; ++i) {
        see(kPasswordPrompt);
        typePassword("x");
    }
    see(kConfiscated);
    auto shown = std::chrono::steady_clock::now();
    see(kClear + kBanner + kAccountPrompt);
    auto gone = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gone - shown).count(), 2900);
}

}  // namespace
