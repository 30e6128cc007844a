// A whole visit against the Windows program under Wine, in a pseudo-terminal:
// login with Backspace, deposit, card return, and the file it writes. Run by
// `make windows`, which sets ATM_WINDOWS_PROGRAM and ATM_WINE; skipped
// otherwise.
#include <cstdlib>

#include "visit.h"

namespace {

using namespace screenText;

class WineVisit : public Visit {
protected:
    void SetUp() override {
        const char* program = std::getenv("ATM_WINDOWS_PROGRAM");
        const char* wine = std::getenv("ATM_WINE");
        if (program == nullptr || wine == nullptr) {
            GTEST_SKIP() << "the Windows build is tested only by `make windows`, which cross-builds atm.exe and "
                            "sets ATM_WINDOWS_PROGRAM and ATM_WINE (not set here)";
        }
        Visit::SetUp();
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "LANG=C.UTF-8", "WINEDEBUG=-all"};
        for (const char* name : {"WINEPREFIX", "WINEDLLOVERRIDES", "HOME"}) {
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        }
        run_.reset(new TerminalRun({wine, program}, folder_.path(), env, true));
    }
    // Wine's console takes the terminal's keys raw only once the program
    // reads; keys typed before that would reach it through the line
    // discipline (Enter turned into a line feed). So each line waits for it.
    void answer(const std::string& line) {
        ASSERT_TRUE(terminal().waitForKeyMode());
        terminal().type(line + "\r");
    }
};

TEST_F(WineVisit, LoginDepositAndCardReturn) {
    const std::string passwordLine = splitAccountFile(folder_.read("123456.txt")).password;
    see(kAccountPrompt);
    answer("123456");
    see(kPasswordPrompt);
    // Keys come through _getch; typed one by one as a person would.
    ASSERT_TRUE(terminal().waitForKeyMode());
    for (const char* key : {"1", "2", "5", "\b", "3", "4", "\r"}) {
        terminal().type(key);
        // Wine draws the erase with cursor movements, so only stars are checked.
        if (*key != '\r' && *key != '\b') see("*");
    }
    // Wine's console does not draw the spaces that end a line.
    see("    尊敬的客户您好，本机提供以下功能：");
    see(kChoicePrompt);
    answer("1");
    see(kDepositPrompt);
    answer("50");
    see(kDeposited + "50");
    see(kBalance + "150");
    see(kChoicePrompt);
    answer("6");
    see(kEjected);
    see(kAccountPrompt);
    expectAccountFile("123456", passwordLine, "150");
}

}  // namespace
