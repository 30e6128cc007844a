// The fatal path: the catalogue's text on standard error, a key press when
// someone is at the terminal, exit status 1.
#include "fatal.h"

#include <cstdlib>

#include "catalogue.h"
#include "platform.h"

namespace {

[[noreturn]] void fatal(int message, const std::string& name = std::string()) {
    catalogue::show(message, name);
    platform::waitForKeyBeforeExit();
    std::exit(1);
}

}  // namespace

void fatalInput() { fatal(msg::kInputFileError); }

void fatalOutput() { fatal(msg::kOutputFileError); }

void fatalBankFile(const std::string& name) { fatal(msg::kBankFileError, name); }

void fatalBankMoved(const std::string& database) { fatal(msg::kBankMoved, database); }
