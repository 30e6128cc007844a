// The service menu as a customer uses it: deposit, withdrawal, balance, card
// return, bad choices and amounts, typed-ahead answers, hints, end of input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "childRun.h"
#include "visit.h"

namespace {

using namespace screenText;

// Ctrl-Z typed while the machine waits inside a deposit (the test holds the
// bank lock): the deposit is done first, and only then does the machine stop.
TEST_F(Visit, CtrlZDuringAPostingStopsTheMachineOnlyAfterIt) {
    run_.reset(new TerminalRun({ATM_FAST_PROGRAM}, folder_.path(), {"LC_ALL=C.UTF-8"}, false, true));
    login("123456", "1234");
    enter("1");
    see(kDepositPrompt);
    // O_CREAT covers a folder where the lock file does not exist yet. The lock is taken only now,
    // with the deposit prompt already up, so the machine meets it when it posts the amount and not
    // before.
    const int lockFd = open(folder_.file(".atm-bank.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(lockFd, 0);
    // The zeroed l_start and l_len, counted from SEEK_SET, make the lock cover the file from its
    // first byte to its end, however long it grows.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lockFd, F_SETLKW, &whole), 0);
    enter("50");
    const pid_t machine = terminal().foregroundJob();
    ASSERT_GT(machine, 0);
    // Ctrl-Z must not be typed before the machine is blocked on the lock: at the amount prompt it
    // would test an ordinary stop, not one that falls inside a posting.
    ASSERT_TRUE(within5s([&] { return waitsForALock(machine); }))
        << "the machine never waited for the bank lock: " << procEntry(machine, "wchan");
    terminal().type("\x1a");
    // Ctrl-Z has reached the machine: held back, or it stopped it.
    ASSERT_TRUE(within5s([&] { return stopHeldBack(machine) || processState(machine) == 'T'; }))
        << "Ctrl-Z never reached the machine";
    // The wait above also ends on a machine that did stop, so that case fails here with its own
    // message instead of as a timeout.
    EXPECT_NE(processState(machine), 'T') << "stopped while waiting inside the posting";
    close(lockFd);  // lets the posting go on
    EXPECT_TRUE(within5s([&] { return balanceIn("123456") == "150"; })) << "the deposit was not finished";
    EXPECT_TRUE(within5s([&] { return processState(machine) == 'T'; })) << "Ctrl-Z was lost";
    terminal().continueJob();
    see(kDeposited + "50\n" + kBalance + "150\n");
}

// Another machine credits the account while this one waits at the menu: the
// balance query shows the credit.
TEST_F(Visit, TheBalanceShowsACreditAnotherMachineMadeAMomentAgo) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    // The other machine logs in to 901120, chooses 4, sends 30 to 123456 and returns the card with
    // 6. So 123456 goes from 100 to 130 while its own session stays open.
    const ChildResult other =
        runProgram(ATM_FAST_PROGRAM, folder_.path(), "901120\n8888\r4\n123456\n30\n6\n", {"LC_ALL=C"});
    ASSERT_EQ(other.exitCode, 0);
    ASSERT_EQ(balanceIn("123456"), "130");
    enter("3");
    see(kBalance + "130\n");
}

// A deposit of 50 onto 100, followed screen by screen. The file is read before the card goes back,
// so a machine that saved only at card return would fail; the password line taken at the start
// must still be there at the end.
TEST_F(Visit, DepositShowsItsScreensAndIsInTheFileAtOnce) {
    const std::string passwordLine = splitAccountFile(folder_.read("123456.txt")).password;
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("1");
    see(kClear);
    see(kDepositPrompt);
    EXPECT_EQ(rest(), "") << "the deposit shows no hint in atm";
    enter("50");
    see("50\n" + kDeposited + "50\n" + kBalance + "150\n" + kClear);
    see(kMenuHeading);
    EXPECT_EQ(balanceIn("123456"), "150") << "the confirmed deposit is not in the file";
    returnCard();
    see(kClear);
    see(kAccountPrompt);
    expectAccountFile("123456", passwordLine, "150");
}

// The account holds 50, so 50.5 is refused and the amount asked again within the same withdrawal.
// Exactly 50 is allowed and leaves 0, which the balance query and the file both confirm.
TEST_F(Visit, WithdrawalRefusedThenExactLeavesZero) {
    start(ATM_FAST_PROGRAM);
    login("901120", "8888");
    enter("2");
    see(kWithdrawPrompt);
    enter("50.5");
    see(kShortBalance + kWithdrawPrompt);
    enter("50");
    see(kWithdrawn + "50\n" + kBalance + "0\n");
    see(kChoicePrompt);
    enter("3");
    see(kBalance + "0\n");
    see(kChoicePrompt);
    returnCard();
    EXPECT_EQ(balanceIn("901120"), "0");
}

TEST_F(Visit, BadChoicesAreAnsweredBelowTheMenu) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    // Besides the numbers just outside the menu, the row has a word, a number too big for a 32-bit
    // int and a sign without digits. The empty rest() shows that nothing, such as a second menu,
    // follows the new prompt.
    for (const char* choice : {"0", "7", "-1", "abc", "99999999999", "+"}) {
        enter(choice);
        see(kBadChoice + kChoicePrompt);
        EXPECT_EQ(rest(), "") << "choice " << choice;
    }
    // The offending word is dropped; the rest of the line is the next answer.
    enter("abc 3");
    see(kBadChoice + kChoicePrompt + kClear);
    see(kBalance + "100\n");
}

// One line answers three questions: 1 picks the deposit, 50 is its amount and 3 asks for the
// balance. The confirmation therefore follows the deposit prompt directly, with no typing between
// them.
TEST_F(Visit, TypedAheadChoiceAndAmountDepositAtOnce) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("1 50 3");
    see(kDepositPrompt + kDeposited + "50\n" + kBalance + "150\n");
    see(kChoicePrompt + kClear);
    see(kBalance + "150\n");
}

TEST_F(Visit, RefusedAmountsAreAskedAgainWithTheirReason) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("1");
    see(kDepositPrompt);
    struct Row {
        const char* typed;
        const std::string& error;
    };
    // The exponents lie outside the range of a normal float, about 1.2e-38 to 3.4e38, and two are
    // extreme enough to trip a careless parser. -1234567 is both negative and seven digits long;
    // the sign must be the reason given.
    const Row rows[] = {{"abc", kBadAmount},          {"1e39", kAmountTooLarge},     {"1e999999999", kAmountTooLarge},
                        {"1e-38", kAmountTooSmall},   {"1e-999999", kAmountTooSmall}, {"-5", kNegativeAmount},
                        {"-1234567", kNegativeAmount}, {"1234567", kAmountTooPrecise}, {"nan", kBadAmount}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        enter(r.typed);
        see(r.error + kDepositPrompt);
    }
    // Zero is an accepted amount: it ends the asking and leaves the balance at 100, for the
    // deposit here and the withdrawal below.
    enter("0");
    see(kDeposited + "0\n" + kBalance + "100\n");
    see(kChoicePrompt);
    enter("2");
    see(kWithdrawPrompt);
    enter("-20");
    see(kNegativeAmount + kWithdrawPrompt);
    enter("0");
    see(kBalance + "100\n");
    see(kChoicePrompt);
    returnCard();
    EXPECT_EQ(balanceIn("123456"), "100");
}

// 3e38 is a valid amount by itself, but 3e38 + 3e38 = 6e38 exceeds the largest float, about
// 3.4e38, so the sum has to be checked too. Adding 1e37 gives 3.1e38, which still fits.
TEST_F(Visit, DepositBeyondTheFloatRangeIsRefusedAndTheFileStaysReadable) {
    folder_.writeAccount("777", "7", "3e+38");
    start(ATM_FAST_PROGRAM);
    login("777", "7");
    enter("1");
    see(kDepositPrompt);
    enter("3e38");
    see(kAmountTooLarge + kDepositPrompt);
    enter("1e37");
    see(kBalance + "3.1e+38\n");
    see(kChoicePrompt);
    returnCard();
    EXPECT_EQ(balanceIn("777"), "3.1e+38");
}

// A hint belongs to a newly shown screen, not to a repeated prompt: the bad choice 9 and the
// refused 500 are asked again without one. The deposit and withdrawal of 5 cancel out, 100 to 105
// and back.
TEST_F(Visit, DebugProgramHintsEachScreenOnce) {
    start(ATM_DEBUG_FAST_PROGRAM);
    login("123456", "1234");
    enter("9");
    see(kBadChoice + kChoicePrompt);
    enter("1");
    see(kClear);
    see(kHintDeposit + kDepositPrompt);
    enter("5");
    see(kBalance + "105\n" + kClear);
    see(kHintMenu + kMenuHeading);
    enter("2");
    see(kHintWithdraw + kWithdrawPrompt);
    enter("500");
    see(kShortBalance + kWithdrawPrompt);
    EXPECT_EQ(rest(), "");
    enter("5");
    see(kBalance + "100\n");
    see(kChoicePrompt);
    enter("3");
    see(kClear);
    see(kBalance);
    see(kChoicePrompt);
    returnCard();
    std::string screen = terminal().screen();
    // Four menus (after login, deposit, withdrawal, balance), one hint each;
    // the retry after 304 shows none.
    std::size_t hints = 0;
    // The search resumes one character past each hit, so a hint printed twice in a row is counted
    // twice.
    for (std::size_t at = screen.find(kHintMenu); at != std::string::npos; at = screen.find(kHintMenu, at + 1)) {
        ++hints;
    }
    EXPECT_EQ(hints, 4u);
}

// The visit ends with Ctrl-D at the menu instead of a card return. The machine must exit normally
// with status 0, and the file must already hold 100 + 70 = 170 with its password line unchanged.
TEST_F(Visit, EndOfInputAtTheMenuKeepsEveryConfirmedPosting) {
    const std::string passwordLine = splitAccountFile(folder_.read("123456.txt")).password;
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("1 70");
    see(kBalance + "170\n");
    see(kChoicePrompt);
    terminal().type("\x04");
    int status = terminal().waitExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectAccountFile("123456", passwordLine, "170");
}

TEST_F(Visit, BarePasswordFileGetsTheStoredFormAtCardReturn) {
    // The account is written with bare LF line ends and a plain password. After one login and card
    // return the file must have CRLF ends and a hashed password, with the balance 12.5 kept.
    folder_.write("555.txt", "555\n4321\n12.5\n");
    start(ATM_FAST_PROGRAM);
    login("555", "4321");
    returnCard();
    AccountLines lines = splitAccountFile(folder_.read("555.txt"));
    EXPECT_TRUE(lines.crlf);
    // rfind from position 0 can match only at the very start, so this tests the prefix.
    EXPECT_EQ(lines.password.rfind("$pbkdf2-sha256$i=600000$", 0), 0u) << lines.password;
    EXPECT_EQ(lines.balance, "12.5");
}

TEST_F(Visit, AFileNamingAnotherNumberIsNoAccountAndNeverWritten) {
    // 654321.txt says it is 123456, and a link says the same: card return
    // must never overwrite 123456.txt through them.
    folder_.write("654321.txt", "123456\r\n" + splitAccountFile(folder_.read("123456.txt")).password + "\r\n8\r\n");
    ASSERT_EQ(symlink("123456.txt", folder_.file("777777.txt").c_str()), 0);
    const std::string before = folder_.read("654321.txt");
    start(ATM_FAST_PROGRAM);
    for (const char* number : {"654321", "777777"}) {
        see(kAccountPrompt);
        enter(number);
        see(kNoAccount);
    }
    // The login proves that the refusals left the real account usable. Both names are then tried
    // as transfer targets, where crediting them would be the other way to write through them.
    login("123456", "1234");
    enter("4");
    for (const char* number : {"654321", "777777"}) {
        see(kTargetPrompt);
        enter(number);
        see(kNoAccount);
    }
    see(kTargetPrompt);
    EXPECT_EQ(folder_.read("654321.txt"), before);
    EXPECT_EQ(balanceIn("123456"), "100");
}

}  // namespace
