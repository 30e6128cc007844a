// Whole customer visits against the built programs in a pseudo-terminal,
// with a UTF-8 console so that the expected texts read as they are shown.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder.h"
#include "screenText.h"
#include "terminal.h"


// Each test has a scratch folder of accounts: 123456 (password 1234, 100),
// 901120 (password 8888, 50) and 158100 (password abc, 0).
class Visit : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts a program in the folder on a terminal whose locale is `locale`.
    void start(const std::string& program, const std::string& locale = "C.UTF-8");

    // Waits for `text` after what was matched before; on a miss, records a
    // failure with the screen, and every later wait fails at once.
    bool see(const std::string& text);
    // Types a line and Enter, once the program is ready for it.
    void enter(const std::string& line) { run_->type(line + "\r"); }
    // Types a password and Enter once the program reads single keys.
    void typePassword(const std::string& keys);
    // Each try at the password prompt is refused with 302.
    void refusedPasswords(const std::vector<std::string>& tries);
    // From the account prompt to the password entry reading single keys.
    bool atPasswordKeys(const std::string& number);
    // From the account prompt to the menu's choice prompt.
    void login(const std::string& number, const std::string& password);
    // Card return from the menu, up to the ejection message.
    void returnCard();

    std::string balanceIn(const std::string& number);
    // The file of `number` holds exactly these three CR LF lines, and the
    // folder holds the three account files and nothing else.
    void expectAccountFile(const std::string& number, const std::string& passwordLine, const std::string& balance);
    std::string rest() { return run_->rest(); }
    // The folder's listing without the count of wrong password tries and the
    // slot file of tries in flight, which a machine killed in the middle of a
    // login may leave (by design).
    std::string listingBesidesTries() const;
    TerminalRun& terminal() { return *run_; }

    ScratchFolder folder_;
    std::unique_ptr<TerminalRun> run_;
    bool failed_ = false;
};

// Polls `holds` every 10 ms for up to five seconds.
bool within5s(const std::function<bool()>& holds);
// A line of /proc/<pid>/<entry>, or "" when there is none.
std::string procEntry(pid_t pid, const char* entry);
// The state letter of a process ('T' when stopped).
char processState(pid_t pid);
// Whether process `pid` waits for a file lock (its wait channel says so).
bool waitsForALock(pid_t pid);
// Whether a SIGTSTP (Ctrl-Z) waits for process `pid`, sent and held back.
bool stopHeldBack(pid_t pid);
// How many reads process `pid` has made so far (of any file), or -1.
long readCalls(pid_t pid);
// The three demo account files of demo-accounts/ (bare passwords), as
// shipped, written into `folder`.
void writeDemoFiles(const ScratchFolder& folder);
