// Logins as a person plays them at the terminal: the first screen, refused
// numbers, typed-ahead numbers, wrong passwords and confiscation, Backspace,
// the debug hint, signals during the password, and the real pause.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "childRun.h"
#include "gbk.h"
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

// Started in a folder without accounts, the machine names it under the
// banner, where the screen clear does not wipe it, for as long as the folder
// has none; in a locale that is not of the GBK family ("C") it is UTF-8.
TEST_F(Visit, AFolderWithoutAccountsIsNamedUnderTheBannerUntilItHasOne) {
    for (const char* number : {"123456", "901120", "158100"}) {
        ASSERT_EQ(unlink(folder_.file(std::string(number) + ".txt").c_str()), 0);
    }
    const std::string note = "[注意]此文件夹中没有账户文件（账号.txt），没有账户可以登录：" + folder_.path() + "\n";
    start(ATM_FAST_PROGRAM, "C");
    see(kAccountPrompt);
    EXPECT_EQ(terminal().screen(), kClear + kBanner + note + kAccountPrompt);
    enter("123456");
    see(kNoAccount + kAccountPrompt);
    folder_.writeAccount("123456", "1234", "100");
    enter("123456");
    see(kPasswordPrompt);
    typePassword("1234");
    see(kChoicePrompt);
    returnCard();
    see(kClear + kBanner + kAccountPrompt);
    EXPECT_EQ(rest(), "");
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
    // The machine runs in sub/, beside files that would be accounts if the
    // unsafe numbers named files: ../777 in the folder above, and files whose
    // names hold the backslash and the colon, each holding its own number.
    ASSERT_EQ(mkdir(folder_.file("sub").c_str(), 0755), 0);
    folder_.write("777.txt", "../777\r\n1234\r\n100\r\n");
    folder_.write("sub/a\\b.txt", "a\\b\r\n1234\r\n100\r\n");
    folder_.write("sub/c:x.txt", "c:x\r\n1234\r\n100\r\n");
    run_.reset(new TerminalRun(ATM_FAST_PROGRAM, folder_.file("sub"),
                               {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}));
    for (const char* number : {"999", "../777", "a\\b", "c:x", "123456.txt", "0123456"}) {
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
    for (const char* wrong : {"4321", "0", "12345"}) {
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

// Backspace erases the whole character the console typed: é (two bytes in
// UTF-8) leaves no stray byte in front of the password, and its one star
// goes.
TEST_F(Visit, BackspaceErasesAWholeMultibyteCharacter) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("123456");
    see(kPasswordPrompt);
    typePassword("\xc3\xa9\x7f" "12\xe4\xb8\xad\b" "34");
    see("*\b \b***\b \b**\n" + kClear);
    see(kMenuHeading);
}

// On a GBK terminal a character is two bytes (中 is D6 D0), erased whole.
TEST_F(Visit, BackspaceErasesAWholeGbkCharacter) {
    start(ATM_FAST_PROGRAM, "zh_CN.GBK");
    see(toGbk(kAccountPrompt));
    enter("123456");
    see(toGbk(kPasswordPrompt));
    typePassword("\xd6\xd0\x7f" "1234");
    see("*\b \b****\n" + kClear);
    see(toGbk(kMenuHeading));
}

// The kill key clears the whole entry, as in a shell: a typo cleared that
// way is no wrong try, and every one of its stars goes from the screen.
// Ctrl-U always; the terminal's own kill key too when it is another.
TEST_F(Visit, TheKillKeyClearsThePasswordEntry) {
    struct Row {
        const char* name;
        std::vector<std::string> command;
        std::string kill;
    };
    const Row rows[] = {
        {"Ctrl-U", {ATM_FAST_PROGRAM}, "\x15"},
        {"the terminal's kill key set to Ctrl-X", {"/bin/sh", "-c", "stty kill ^X && exec " ATM_FAST_PROGRAM}, "\x18"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(folder_.file(".123456.tries").c_str());
        run_.reset(new TerminalRun(row.command, folder_.path(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"},
                                   false));
        failed_ = false;
        see(kAccountPrompt);
        enter("123456");
        see(kPasswordPrompt);
        // Two characters of three bytes and two of one, then the kill key on
        // an empty entry, which does nothing.
        typePassword("\xe4\xb8\xad" "ab\xc3\xa9" + row.kill + row.kill + "1234");
        std::string erased;
        for (int star = 0; star < 4; ++star) erased += "\b \b";
        see("****" + erased + "****\n" + kClear);
        see(kMenuHeading);
        EXPECT_FALSE(exists(folder_.file(".123456.tries"))) << "the cleared entry counted as a wrong try";
        enter("6");
        see(kEjected);
    }
}

// A login and a balance inquiry typed before the machine starts are taken
// in order, as if typed at their prompts: whether the terminal took them as
// whole lines, or as single keys (a shell's line editor still held it), which
// reach the machine as one chunk once the terminal takes whole lines again.
// No try is counted, and the answers after the password wait for the menu.
TEST_F(Visit, KeysTypedBeforeTheFirstPromptAreTakenInOrder) {
    struct Row {
        const char* name;
        const char* whileTyped;  // the terminal's mode while the keys are typed
    };
    const Row rows[] = {
        {"whole lines", "icanon icrnl echo"},
        {"single keys, as a line editor sets them", "-icanon -icrnl -echo min 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(folder_.file("go").c_str());
        const std::string script = std::string("stty ") + row.whileTyped + "; echo typing; while [ ! -e go ]; do sleep 0.02; done; stty icanon icrnl echo; exec " ATM_FAST_PROGRAM;
        run_.reset(new TerminalRun({"/bin/sh", "-c", script}, folder_.path(),
                                   {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}, false));
        failed_ = false;
        see("typing");
        terminal().type("123456\r1234\r3\r");
        folder_.write("go", "");
        see(kPasswordPrompt);
        see(kMenuHeading);
        see(kBalance + "100\n");
        EXPECT_FALSE(exists(folder_.file(".123456.tries"))) << "a wrong try was counted";
        enter("6");
        see(kEjected);
        see(kAccountPrompt);
    }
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

// A machine where the number was typed before the card was kept, or before
// the password was changed, checks each try against the bank as it stands.
TEST_F(Visit, AMachineWaitingAtThePasswordSeesAKeptCardAndAChangedPassword) {
    struct Row {
        const char* name;
        std::string meanwhile;  // done on another machine while this one waits
        std::string typed;      // the password then typed here
        std::string shown;
    };
    const Row rows[] = {
        {"kept elsewhere", "123456\nx\ny\nz\n", "1234", kCardKept},
        {"changed elsewhere", "123456\n1234\n5\n1234\nnew\nnew\n6\n", "1234", kWrongPassword},
    };
    for (const Row& r : rows) {
        folder_.writeAccount("123456", "1234", "100");
        unlink(folder_.file(".123456.kept").c_str());
        unlink(folder_.file(".123456.tries").c_str());
        start(ATM_FAST_PROGRAM);
        failed_ = false;
        ASSERT_TRUE(atPasswordKeys("123456")) << r.name;
        ASSERT_EQ(runProgram(ATM_FAST_PROGRAM, folder_.path(), r.meanwhile, {}).exitCode, 0) << r.name;
        terminal().type(r.typed + "\r");
        see(r.shown);
        EXPECT_EQ(terminal().screen().find(kMenuHeading), std::string::npos) << r.name << ": logged in";
        EXPECT_EQ(balanceIn("123456"), "100") << r.name;
    }
}

// Ending a visit before the third try spends the tries all the same: no
// guess is checked without being counted.
TEST_F(Visit, TriesCountAcrossVisitsUntilTheRightPassword) {
    for (int visit = 0; visit < 2; ++visit) {
        ChildResult r = runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\nguess\n", {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.exitCode, 0);
    }
    ChildResult third = runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\nguess\n", {"LC_ALL=C.UTF-8"});
    EXPECT_NE(third.out.find(kWrongPassword + kConfiscated), std::string::npos) << third.out;
    ChildResult right = runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\n1234\n", {"LC_ALL=C.UTF-8"});
    EXPECT_NE(right.out.find(kCardKept), std::string::npos) << right.out;
    // A right password clears the count: two wrong tries, then the right
    // one, then two wrong tries again are not yet a confiscation.
    ASSERT_EQ(unlink(folder_.file(".123456.kept").c_str()), 0);
    ChildResult mixed = runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\na\nb\n1234\n6\n123456\nc\nd\n",
                                   {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(mixed.out.find(kConfiscated), std::string::npos) << mixed.out;
    EXPECT_EQ(folder_.read(".123456.tries"), "2\r\n");
}

// Keys typed while a wrong password is being checked are never shown.
TEST_F(Visit, KeysTypedWhileAPasswordIsCheckedAreNotEchoed) {
    // A real stored form, so that checking a try takes a while.
    folder_.writeAccount("123456", "1234", "100", 600000);
    start(ATM_FAST_PROGRAM);
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("bad\r");
    see("***\n");
    terminal().type("secret2\r");
    see(kWrongPassword);
    see(kWrongPassword);
    EXPECT_EQ(terminal().screen().find("secret2"), std::string::npos) << terminal().screen();
    EXPECT_EQ(terminal().screen().find("bad"), std::string::npos);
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

// Also Ctrl-D on an entry that has keys: ignored, no star and no byte of the
// password. After fg the prompt and the two stars are drawn again.
TEST_F(Visit, CtrlZDuringThePasswordGivesTheTerminalBackUntilTheJobContinues) {
    run_.reset(new TerminalRun({ATM_FAST_PROGRAM}, folder_.path(), {"LC_ALL=C.UTF-8"}, false, true));
    ASSERT_TRUE(atPasswordKeys("123456"));
    terminal().type("12");
    see("**");
    const pid_t machine = terminal().foregroundJob();
    const long before = readCalls(machine);
    terminal().type("\x04");
    // A person's next key comes once the Ctrl-D has been read.
    EXPECT_TRUE(within5s([&] { return readCalls(machine) > before; })) << "the Ctrl-D was never read";
    terminal().type("\x1a");
    bool restored = false;
    for (int i = 0; i < 500 && !restored; ++i) {
        struct termios t = terminal().settings();
        restored = (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
        if (!restored) terminal().waitExit(10);
    }
    EXPECT_TRUE(restored) << "the stopped program left the terminal without echo";
    EXPECT_EQ(rest(), "") << "Ctrl-D added a star";
    const std::size_t beforeFg = terminal().screen().size();
    terminal().continueJob();
    see(kPasswordPrompt + "**");
    EXPECT_EQ(rest(), "");
    // Only the password prompt is drawn again, on its own line: the account
    // prompt's answer ended that line.
    EXPECT_EQ(terminal().screen().substr(beforeFg).find(kAccountPrompt), std::string::npos)
        << terminal().screen().substr(beforeFg);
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
