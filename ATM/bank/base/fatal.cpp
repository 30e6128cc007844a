// The fatal path: the catalogue's text on standard error, a key press when
// someone is at the terminal (asked for on the screen), exit status 1.
#include "fatal.h"

#include <cstdlib>

#include "catalogue.h"
#include "platform.h"
#include "visibleText.h"

namespace {

// After the fatal text: someone at the terminal is told what the machine
// waits for, and the key ends it.
[[noreturn]] void waitAndExit() {
    if (platform::stdinIsTerminal()) catalogue::show(msg::kPressKeyToExit, std::string());
    platform::waitForKeyBeforeExit();
    std::exit(1);
}

[[noreturn]] void fatal(int message, const std::string& name = std::string()) {
    catalogue::show(message, name);
    waitAndExit();
}

}  // namespace

void fatalText(const std::string& text) {
    platform::writeError(text);
    waitAndExit();
}

void fatalInput() { fatal(msg::kInputFileError); }

void fatalOutput() { fatal(msg::kOutputFileError); }

void fatalBankFile(const std::string& name) { fatal(msg::kBankFileError, visibleText::of(name)); }

void fatalScreen() {
    catalogue::show(msg::kScreenError, std::string());
    std::exit(1);
}

void fatalBankMoved(const std::string& database) { fatal(msg::kBankMoved, visibleText::of(database)); }
