// Transfers: refused targets and amounts, both files written at once, money
// conserved across confiscation, typed-ahead words, the debug hint.
#include <cstdlib>

#include "visit.h"

namespace {

using namespace screenText;

class Transfer : public Visit {
protected:
    // From the menu: choice 4, an accepted target and an accepted amount.
    void transfer(const std::string& target, const std::string& amount) {
        enter("4");
        see(kTargetPrompt);
        enter(target);
        see(kTransferPrompt);
        enter(amount);
        see(kTransferred);
        see(kChoicePrompt);
    }
    double sumOfBalances() {
        return std::atof(balanceIn("123456").c_str()) + std::atof(balanceIn("901120").c_str());
    }
};

TEST_F(Transfer, RefusesOwnAndUnknownTargetsAndUncoveredAmountsThenMovesTheBalance) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("4");
    see(kClear);
    see(kTargetPrompt);
    EXPECT_EQ(rest(), "") << "no hint in atm";
    enter("123456");
    see(kOwnAccount + kTargetPrompt);
    for (const char* target : {"000000", "../901120", "x:y"}) {
        enter(target);
        see(kNoAccount + kTargetPrompt);
    }
    enter("901120");
    see(kTransferPrompt);
    enter("-5");
    see(kNegativeAmount + kTransferPrompt);
    enter("100.5");
    see(kShortBalance + kTransferPrompt);
    enter("abc");
    see(kBadAmount + kTransferPrompt);
    enter("100");
    see(kTransferred + kBalance + "0\n");
    see(kChoicePrompt);
    // Both sides are in the files at once, before card return.
    EXPECT_EQ(balanceIn("901120"), "150");
    EXPECT_EQ(balanceIn("123456"), "0");
    AccountLines target = splitAccountFile(folder_.read("901120.txt"));
    EXPECT_TRUE(target.crlf);
    EXPECT_EQ(target.number, "901120");
    returnCard();
    EXPECT_EQ(balanceIn("123456"), "0");
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt");
}

TEST_F(Transfer, TwoTransfersToOneAccountAddUpAndZeroPasses) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    transfer("901120", "30");
    transfer("901120", "0");
    transfer("901120", "20.5");
    EXPECT_EQ(balanceIn("901120"), "100.5");
    EXPECT_EQ(balanceIn("123456"), "49.5");
    returnCard();
    EXPECT_EQ(balanceIn("123456"), "49.5");
}

TEST_F(Transfer, ConfiscationAfterATransferKeepsTheMoneyWhole) {
    const double before = sumOfBalances();
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    transfer("901120", "60");
    enter("5");
    refusedPasswords({"wrong", "wrong", "wrong"});
    see(kConfiscated);
    see(kAccountPrompt);
    EXPECT_EQ(sumOfBalances(), before);
    EXPECT_EQ(balanceIn("123456"), "40");
}

TEST_F(Transfer, TwoWordsAtTheTargetPromptFeedTheNextPrompts) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("4");
    see(kTargetPrompt);
    enter("777 901120");
    see(kNoAccount + kTargetPrompt + kTransferPrompt);
    enter("901120 25");
    see(kTransferred);
    EXPECT_EQ(balanceIn("901120"), "75");
    see(kChoicePrompt);
    EXPECT_EQ(rest(), "") << "the second word was not taken as the amount";
}

TEST_F(Transfer, DebugProgramHintsTheAccountsOnce) {
    start(ATM_DEBUG_FAST_PROGRAM);
    login("123456", "1234");
    enter("4");
    see(kClear);
    see(kHintAccounts + kTargetPrompt);
    enter("1");
    see(kNoAccount + kTargetPrompt);
    EXPECT_EQ(rest(), "");
    enter("158100");
    see(kTransferPrompt);
    enter("1");
    see(kBalance + "99\n");
}

TEST_F(Transfer, TargetBalanceBeyondTheFloatRangeIsRefused) {
    folder_.writeAccount("123456", "1234", "3e+38");
    folder_.writeAccount("901120", "8888", "3e+38");
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("4");
    see(kTargetPrompt);
    enter("901120");
    see(kTransferPrompt);
    enter("1e38");
    see(kAmountTooLarge + kTransferPrompt);
    enter("1e37");
    see(kTransferred);
    EXPECT_EQ(balanceIn("901120"), "3.1e+38");
}

// A transfer to an account whose file is at the 4 KiB bound (a hand-made
// file with a bare password too long to type): one that would make the file
// longer, which no machine would read back as an account (its money gone
// from the bank's books), is refused as too large for the account; one that
// keeps the length passes.
TEST_F(Transfer, OneThatWouldOutgrowTheTargetsFileIsRefused) {
    folder_.writeAccount("123456", "1234", "9");
    folder_.write("901120.txt", "901120\r\n" + std::string(4096 - 8 - 2 - 3, 'p') + "\r\n1\r\n");
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    transfer("901120", "1");
    enter("4");
    see(kTargetPrompt);
    enter("901120");
    see(kTransferPrompt);
    enter("8");
    see(kAmountTooLarge + kTransferPrompt);
    enter("");
    see(kChoicePrompt);
    EXPECT_EQ(balanceIn("123456"), "8");
    EXPECT_EQ(balanceIn("901120"), "2");
    EXPECT_EQ(folder_.read("901120.txt").size(), 4096u);
}

}  // namespace
