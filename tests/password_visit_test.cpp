// The password change: the new password in the file at once, mismatched
// entries, confiscation that keeps the card and every posting, and unusual
// new passwords.
#include <unistd.h>

#include "childRun.h"
#include "storedPassword.h"
#include "visit.h"

namespace {

using namespace screenText;


class PasswordChange : public Visit {
protected:
    // From the menu: choice 5 and the right current password.
    void currentPasswordTyped(const std::string& current) {
        enter("5");
        see(kPasswordPrompt);
        typePassword(current);
    }
    void change(const std::string& current, const std::string& fresh) {
        enter("5");
        see(kClear);
        see(kPasswordPrompt);
        typePassword(current);
        see(kNewPasswordPrompt);
        typePassword(fresh);
        see(kRepeatPasswordPrompt);
        typePassword(fresh);
        see(kPasswordChanged + kClear);
        see(kChoicePrompt);
    }
    // A wrong password at the login prompt, then the right one.
    void loginRefusedThenAccepted(const std::string& number, const std::string& refused, const std::string& accepted) {
        see(kAccountPrompt);
        enter(number);
        see(kPasswordPrompt);
        typePassword(refused);
        see(kWrongPassword + kPasswordPrompt);
        typePassword(accepted);
        see(kChoicePrompt);
    }
};

TEST_F(PasswordChange, NewPasswordHoldsAfterCardReturnAndTheOldIsRefused) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    change("1234", "5678");
    EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, "5678"))
        << "the confirmed change is not in the file";
    returnCard();
    const std::string line = splitAccountFile(folder_.read("123456.txt")).password;
    EXPECT_TRUE(storedPassword::verify(line, "5678"));
    EXPECT_EQ(folder_.read("123456.txt").find("5678"), std::string::npos) << "the password is stored in the clear";
    loginRefusedThenAccepted("123456", "1234", "5678");
}

TEST_F(PasswordChange, DifferentEntriesAreAskedAgainUntilTheyAgree) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    currentPasswordTyped("1234");
    see(kNewPasswordPrompt);
    typePassword("aaaa");
    see(kRepeatPasswordPrompt);
    typePassword("aaab");
    see(kPasswordsDiffer + kNewPasswordPrompt);
    typePassword("bbbb");
    see(kRepeatPasswordPrompt);
    typePassword("bbbb");
    see(kPasswordChanged);
    see(kChoicePrompt);
    returnCard();
    EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, "bbbb"));
}

TEST_F(PasswordChange, RightCurrentPasswordAtTheThirdTry) {
    start(ATM_FAST_PROGRAM);
    login("901120", "8888");
    enter("5");
    refusedPasswords({"1", "2"});
    see(kPasswordPrompt);
    typePassword("8888");
    see(kNewPasswordPrompt);
}

TEST_F(PasswordChange, ThreeWrongCurrentPasswordsKeepTheCardAndEveryPosting) {
    const std::string passwordLine = splitAccountFile(folder_.read("123456.txt")).password;
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    enter("1 500");
    see(kBalance + "600\n");
    see(kChoicePrompt);
    enter("5");
    refusedPasswords({"bad", "bad", "bad"});
    see(kConfiscated + kClear);
    see(kAccountPrompt);
    EXPECT_EQ(folder_.read("123456.txt"), "123456\r\n" + passwordLine + "\r\n600\r\n");
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
    enter("123456");
    see(kCardKept + kAccountPrompt);
}

TEST_F(PasswordChange, AConfiscationLeavesThePasswordInForceAsItStood) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    change("1234", "9999");
    enter("5");
    refusedPasswords({"1234", "1234", "1234"});
    see(kConfiscated);
    // The bank releases the card.
    ASSERT_EQ(unlink(folder_.file(".123456.kept").c_str()), 0);
    loginRefusedThenAccepted("123456", "1234", "9999");
}

// A password changed on another machine while this machine's customer, who
// typed the password as it stood before, types a new one: the change the
// other machine confirmed stands; this machine says the password is wrong
// and asks for the current one again.
TEST_F(PasswordChange, AChangeConfirmedMeanwhileOnAnotherMachineStands) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    currentPasswordTyped("1234");
    see(kNewPasswordPrompt);
    const ChildResult other = runProgram(ATM_FAST_PROGRAM, folder_.path(), "123456\n1234\r5\n1234\rfirst\rfirst\r6\n",
                                         {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    ASSERT_NE(other.out.find(kPasswordChanged), std::string::npos) << other.out;
    typePassword("second");
    see(kRepeatPasswordPrompt);
    typePassword("second");
    see(kWrongPassword + kPasswordPrompt);
    EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, "first"))
        << "the other machine's confirmed password is lost";
    typePassword("first");
    see(kNewPasswordPrompt);
    typePassword("third");
    see(kRepeatPasswordPrompt);
    typePassword("third");
    see(kPasswordChanged);
    EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, "third"));
}

TEST_F(PasswordChange, APasswordWithASpaceWorks) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    change("1234", "my pin");
    returnCard();
    loginRefusedThenAccepted("123456", "mypin", "my pin");
}

// New passwords the machine refuses, each asked again; the old password stays
// until a good one is given. 1,024 bytes is the longest an entry keeps whole.
// (An empty new password is the way back to the menu: way_back_visit_test.)
TEST_F(PasswordChange, OverlongNewPasswordsAreRefused) {
    struct Row {
        const char* name;
        std::string fresh;
        const std::string& error;
    };
    const Row rows[] = {
        {"1025 bytes", std::string(1025, 'x'), kPasswordsDiffer},
        {"3000 bytes", std::string(3000, 'x'), kPasswordsDiffer},
    };
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    currentPasswordTyped("1234");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        see(kNewPasswordPrompt);
        typePassword(r.fresh);
        see(kRepeatPasswordPrompt);
        typePassword(r.fresh);
        see(r.error);
        EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, "1234"));
    }
    const std::string longest(1024, 'y');
    see(kNewPasswordPrompt);
    typePassword(longest);
    see(kRepeatPasswordPrompt);
    typePassword(longest);
    see(kPasswordChanged);
    EXPECT_TRUE(storedPassword::verify(splitAccountFile(folder_.read("123456.txt")).password, longest));
}

}  // namespace
