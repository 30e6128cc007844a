// The way back: an empty line at the transfer's target prompt and at every
// amount prompt returns to the menu with nothing posted, at a terminal and in
// a script (where CR LF is one line end), while answers typed ahead on one
// line are still taken by the prompts that follow.
#include "childRun.h"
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

}  // namespace
