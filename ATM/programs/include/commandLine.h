// The command line of the programs: the version line they share, and the
// teller machine's own arguments (it takes none but --help and --version).
#pragma once

#include <string>

namespace commandLine {

// The version of this system's programs: the project's version in
// CMakeLists.txt, which the package carries too.
constexpr char kVersion[] = ATM_VERSION;

// "<program> 版本 <version>，SHA-256 引擎：<engine>，银行引擎：<bank>" and a
// line end, or its English when the screens are English: the digest
// engine this process runs, and `bankEngine`, the name of the bank engine
// that ATM_BANK chooses (bank::Chosen::name).
std::string versionText(const std::string& program, const std::string& bankEngine);

// The teller machine's arguments. Returns when there are none; "--help" (or
// "-h") prints the usage and "--version" the version line, each ending the
// process with status 0; anything else writes one line naming the argument
// that is wrong, then the usage, on standard error and ends it with status 2.
// The usage of the program with debug hints (atm_debug) says what they are.
void machineArguments(const std::string& program, bool debugHints, const std::string& bankEngine, int argc,
                      char** argv);

// When the current folder holds no account file at all, says so in one line
// on standard error and answers true; the machine goes on all the same
// (files may be added).
bool noteMissingAccounts();

}  // namespace commandLine
