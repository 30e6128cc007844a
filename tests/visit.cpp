/*
 * Drives a program on a terminal by waiting for a text, then typing the answer, and checks the
 * account files it leaves. start must come first, since the other steps use the run it creates.
 * The first text or key mode missed in see or typePassword sets failed_, which turns later calls
 * of both into no-ops, so one cause gives one report. The free functions below the class read a
 * process's state from /proc.
 */
#include "visit.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

void Visit::SetUp() {
    folder_.writeAccount("123456", "1234", "100");
    folder_.writeAccount("901120", "8888", "50");
    folder_.writeAccount("158100", "abc", "0");
}

void Visit::start(const std::string& program, const std::string& locale) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm"};
    if (!locale.empty()) env.push_back("LC_ALL=" + locale);
    run_.reset(new TerminalRun(program, folder_.path(), env));
}

bool Visit::see(const std::string& text) {
    if (failed_) return false;
    if (run_->waitFor(text)) return true;
    failed_ = true;
    ADD_FAILURE() << "not on the screen: [" << text << "]\nafter the last match:\n[" << run_->rest() << "]";
    return false;
}

void Visit::typePassword(const std::string& keys) {
    if (failed_) return;
    if (!run_->waitForKeyMode()) {
        failed_ = true;
        ADD_FAILURE() << "the terminal never switched to single keys";
        return;
    }
    run_->type(keys + "\r");
}

void Visit::refusedPasswords(const std::vector<std::string>& tries) {
    for (const std::string& wrong : tries) {
        see(screenText::kPasswordPrompt);
        typePassword(wrong);
        see(screenText::kWrongPassword);
    }
}

bool Visit::atPasswordKeys(const std::string& number) {
    see(screenText::kAccountPrompt);
    enter(number);
    see(screenText::kPasswordPrompt);
    // A missed key mode gives false here without a recorded failure, so the caller has to check
    // the result.
    return !failed_ && run_->waitForKeyMode();
}

void Visit::login(const std::string& number, const std::string& password) {
    see(screenText::kAccountPrompt);
    enter(number);
    see(screenText::kPasswordPrompt);
    typePassword(password);
    // One star per byte of the password: 1234 must show as **** and a line end.
    see(std::string(password.size(), '*') + "\n");
    see(screenText::kChoicePrompt);
}

void Visit::returnCard() {
    enter("6");
    see(screenText::kEjected);
}

std::string Visit::balanceIn(const std::string& number) {
    return splitAccountFile(folder_.read(number + ".txt")).balance;
}

void Visit::expectAccountFile(const std::string& number, const std::string& passwordLine,
                              const std::string& balance) {
    EXPECT_EQ(folder_.read(number + ".txt"), number + "\r\n" + passwordLine + "\r\n" + balance + "\r\n");
    // The whole listing is compared, so the lock file and the temporary folder must be there too,
    // and any leftover file fails.
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt");
}

std::string Visit::listingBesidesTries() const {
    // The added spaces let a name match only as a whole entry, also at either end. One space is
    // put back to keep the neighbours apart.
    std::string listing = " " + folder_.listing() + " ";
    for (const char* name : {" .123456.tries ", " .901120.tries ", " .158100.tries ", " .123456.trying ",
                             " .901120.trying ", " .158100.trying "}) {
        const std::size_t at = listing.find(name);
        if (at != std::string::npos) listing.replace(at, std::string(name).size(), " ");
    }
    // If a tries file was the only entry, a single space is left; the length then wraps to the
    // largest size_t and substr(1) gives "".
    return listing.substr(1, listing.size() - 2);
}

bool within5s(const std::function<bool()>& holds) {
    for (int i = 0; i < 500; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Checks once more after the last sleep, so a change within those 10 ms still counts.
    return holds();
}

std::string procEntry(pid_t pid, const char* entry) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
    std::string text;
    std::getline(in, text);
    return text;
}

char processState(pid_t pid) {
    const std::string stat = procEntry(pid, "stat");
    // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // sought: "42 (a) b) T 1" gives T.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool waitsForALock(pid_t pid) { return procEntry(pid, "wchan").find("lk") != std::string::npos; }

bool stopHeldBack(pid_t pid) {
    // The signals pending for the thread (SigPnd) and for the whole process
    // (ShdPnd, where a terminal's Ctrl-Z goes), as hexadecimal masks.
    const unsigned long long stop = 1ull << (SIGTSTP - 1);
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        // Both labels are 7 characters long, and strtoull skips the blank after them.
        if (std::strtoull(line.c_str() + 7, nullptr, 16) & stop) return true;
    }
    return false;
}

long readCalls(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("syscr:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

namespace {

std::string demoFile(const std::string& name) {
    std::ifstream in(std::string(ATM_DEMO_ACCOUNTS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields "" here, with no error raised.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void writeDemoFiles(const ScratchFolder& folder) {
    for (const char* name : {"123456.txt", "901120.txt", "158100.txt"}) folder.write(name, demoFile(name));
}
