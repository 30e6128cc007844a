// The way back: an empty line at the transfer's target prompt and at every
// amount prompt returns to the menu with nothing posted, at a terminal and in
// a script (where CR LF is one line end), while answers typed ahead on one
// line are still taken by the prompts that follow. An empty password entry is
// no try: at the login it goes back to the number prompt, in the password
// change back to the menu with nothing changed.
#include "childRun.h"
#include "storedPassword.h"
#include "visit.h"

namespace {

using namespace screenText;

TEST_F(Visit, AnEmptyLineAtEachPromptGoesBackToTheMenuWithTheFilesUnchanged) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    const std::string before = folder_.read("123456.txt") + folder_.read("901120.txt");
    struct Row {
        const char* name;
        std::vector<std::string> lines;  // typed before the empty line
        std::string prompt;              // on the screen when it is typed
        std::string empty = "";          // the empty line as typed, before Enter
    };
    const Row rows[] = {
        {"deposit", {"1"}, kDepositPrompt},
        {"deposit after a refused amount", {"1", "abc"}, kBadAmount + kDepositPrompt},
        {"withdrawal", {"2"}, kWithdrawPrompt},
        {"withdrawal after a short balance", {"2", "1000"}, kShortBalance + kWithdrawPrompt},
        {"transfer target", {"4"}, kTargetPrompt},
        {"target after one's own number", {"4", "123456"}, kOwnAccount + kTargetPrompt},
        {"target after an unknown number", {"4", "999"}, kNoAccount + kTargetPrompt},
        {"transfer amount", {"4", "901120"}, kTransferPrompt},
        {"transfer amount after a short balance", {"4", "901120", "1000"}, kShortBalance + kTransferPrompt},
        {"spaces and a tab alone", {"1"}, kDepositPrompt, "  \t "},
    };
    for (const Row& row : rows) {
        for (const std::string& line : row.lines) enter(line);
        see(row.prompt);
        enter(row.empty);
        see(kClear);
        see(kMenuHeading);
        see(kChoicePrompt);
        EXPECT_EQ(rest(), "") << row.name;
        EXPECT_EQ(folder_.read("123456.txt") + folder_.read("901120.txt"), before) << row.name;
    }
    returnCard();
    EXPECT_EQ(balanceIn("123456"), "100");
    EXPECT_EQ(balanceIn("901120"), "50");
}

class PipedWayBack : public Visit {};

TEST_F(PipedWayBack, ScriptsGoBackOnAnEmptyLineAndStillTakeAnswersTypedAhead) {
    struct Row {
        const char* name;
        const char* script;
        const char* balance123456;
        const char* balance901120;
        int menus;  // how often the menu is drawn
    };
    const Row rows[] = {
        {"LF: each prompt", "123456\n1234\n1\n\n2\n\n4\n\n4\n901120\n\n6\n", "100", "50", 5},
        {"CR LF: each prompt", "123456\r\n1234\r\n1\r\n\r\n2\r\n\r\n4\r\n\r\n4\r\n901120\r\n\r\n6\r\n", "100", "50", 5},
        {"CR alone", "123456\n1234\r1\r\r6\r", "100", "50", 2},
        {"after a refused amount", "123456\n1234\r1\nabc\n\n6\n", "100", "50", 2},
        {"a space after the choice", "123456\n1234\r1 \n\n6\n", "100", "50", 2},
        {"typed ahead on one line", "123456\n1234\r1 50\n4 901120 20\n6\n", "130", "70", 3},
        {"typed ahead on following lines", "123456\n1234\r1\n50\n4\n901120\n20\n6\n", "130", "70", 3},
        {"back, then a posting", "123456\n1234\r2\n\n2\n30\n6\n", "70", "50", 3},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        folder.writeAccount("901120", "8888", "50");
        const ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), row.script, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.exitCode, 0) << row.name;
        EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, row.balance123456) << row.name << "\n" << r.out;
        EXPECT_EQ(splitAccountFile(folder.read("901120.txt")).balance, row.balance901120) << row.name;
        int menus = 0;
        for (std::size_t at = r.out.find(kMenuHeading); at != std::string::npos; at = r.out.find(kMenuHeading, at + 1)) {
            ++menus;
        }
        EXPECT_EQ(menus, row.menus) << row.name << "\n" << r.out;
    }
}

// A mistyped number: Enter alone at the password goes back to the number
// prompt, with no try counted, and another number logs in.
TEST_F(Visit, AnEmptyPasswordAtTheLoginGoesBackToTheNumberPrompt) {
    start(ATM_FAST_PROGRAM);
    ASSERT_TRUE(atPasswordKeys("901120"));
    typePassword("");
    see("\n" + kAccountPrompt);
    EXPECT_EQ(rest(), "");
    enter("123456");
    see(kPasswordPrompt);
    typePassword("1234");
    see(kChoicePrompt);
    returnCard();
    EXPECT_EQ(folder_.read(".901120.tries"), "<missing>") << "the empty entry counted as a wrong try";
    EXPECT_EQ(folder_.read(".901120.kept"), "<missing>");
}

// Going back is no way to more tries: the wrong tries before it stay counted,
// and the next wrong one after the card is put in again keeps it.
TEST_F(Visit, GoingBackFromThePasswordKeepsTheWrongTriesCounted) {
    start(ATM_FAST_PROGRAM);
    see(kAccountPrompt);
    enter("123456");
    refusedPasswords({"1", "2"});
    see(kPasswordPrompt);
    typePassword("");
    ASSERT_TRUE(atPasswordKeys("123456"));
    typePassword("3");
    see(kWrongPassword);
    see(kConfiscated);
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
    EXPECT_EQ(balanceIn("123456"), "100");
}

// "Change password" chosen by mistake: Enter alone at the current password,
// at the new password or at its repetition goes back to the menu; the
// password stays and no try is counted, even after earlier wrong ones.
TEST_F(Visit, AnEmptyEntryInThePasswordChangeGoesBackToTheMenu) {
    start(ATM_FAST_PROGRAM);
    login("123456", "1234");
    const std::string before = folder_.read("123456.txt");
    struct Row {
        const char* name;
        std::vector<std::string> typed;  // at the prompts before the empty entry
        std::string prompt;              // on the screen when Enter alone is typed
    };
    const Row rows[] = {
        {"current password", {}, kPasswordPrompt},
        {"new password", {"1234"}, kNewPasswordPrompt},
        {"repeated new password", {"1234", "5678"}, kRepeatPasswordPrompt},
        {"new password after two that differ", {"1234", "5678", "8765"}, kPasswordsDiffer + kNewPasswordPrompt},
        {"current password after two wrong ones", {"x", "y"}, kWrongPassword + kPasswordPrompt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enter("5");
        see(kClear);
        for (const std::string& keys : row.typed) typePassword(keys);
        see(row.prompt);
        typePassword("");
        see(kClear);
        see(kMenuHeading);
        see(kChoicePrompt);
        EXPECT_EQ(rest(), "");
        EXPECT_EQ(folder_.read("123456.txt"), before);
        EXPECT_EQ(folder_.read(".123456.kept"), "<missing>");
        if (HasFailure()) return;
    }
    // The two wrong tries of the last row stay counted: going back and
    // choosing the change again gives no fresh three.
    enter("5");
    see(kPasswordPrompt);
    typePassword("z");
    see(kWrongPassword);
    see(kConfiscated);
    EXPECT_EQ(folder_.read(".123456.kept"), "kept\r\n");
    EXPECT_EQ(folder_.read("123456.txt"), before);
}

// The same ways back in a script: an empty password line.
TEST_F(PipedWayBack, AScriptGoesBackOnAnEmptyPasswordLine) {
    struct Row {
        const char* name;
        const char* script;
        const char* balance;
        bool changed;  // whether 123456 has the password "new" afterwards
    };
    const Row rows[] = {
        {"login: back, then another number", "901120\n\n123456\n1234\r1\n5\n6\n", "105", false},
        {"login: CR LF", "901120\r\n\r\n123456\r\n1234\r\n1\r\n5\r\n6\r\n", "105", false},
        {"login: CR alone after a wrong try", "123456\n1\r\r123456\n1234\r1\n5\n6\n", "105", false},
        {"change: current password", "123456\n1234\r5\n\n1\n5\n6\n", "105", false},
        {"change: new password", "123456\n1234\r5\n1234\n\n1\n5\n6\n", "105", false},
        {"change: repeated", "123456\n1234\r5\n1234\nnew\n\n1\n5\n6\n", "105", false},
        {"change made", "123456\n1234\r5\n1234\nnew\nnew\n1\n5\n6\n", "105", true},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        folder.writeAccount("901120", "8888", "50");
        const ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), row.script, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.exitCode, 0) << row.name;
        // Each empty password line is an entry of its own, answered with the
        // number prompt, never a part of the next entry.
        std::size_t backs = 0;
        const std::string back = kPasswordPrompt + "\n" + kAccountPrompt;
        for (std::size_t at = r.out.find(back); at != std::string::npos; at = r.out.find(back, at + 1)) ++backs;
        EXPECT_EQ(backs, std::string(row.name).rfind("login", 0) == 0 ? 1u : 0u) << row.name << "\n" << r.out;
        const AccountLines file = splitAccountFile(folder.read("123456.txt"));
        EXPECT_EQ(file.balance, row.balance) << row.name << "\n" << r.out;
        EXPECT_EQ(storedPassword::verify(file.password, "new"), row.changed) << row.name;
        EXPECT_EQ(folder.read(".123456.tries"), "<missing>") << row.name;
        EXPECT_EQ(folder.read(".901120.tries"), "<missing>") << row.name;
    }
}

}  // namespace
