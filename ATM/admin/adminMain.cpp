// atm_admin, the bank operator's tool: its command line.
//   atm_admin [-C DIR] open NUMBER BALANCE | passwd NUMBER | list | check |
//             upgrade | release NUMBER | init | import DIR | export DIR |
//             history NUMBER | -h | --help | --version
#include <iostream>
#include <string>
#include <vector>

#include "admin.h"
#include "adminDatabase.h"
#include "adminDatabaseText.h"
#include "adminText.h"
#include "bankBooks.h"
#include "engineChoice.h"
#include "bankLock.h"
#include "catalogue.h"
#include "commandLine.h"
#include "pause.h"
#include "platform.h"

// The catalogue's pause, which every program fixes: atm_admin shows only the
// fatal texts and the busy notice of the catalogue, and none of them waits.
const int g_pauseMs = 0;

namespace {

constexpr int kUsageStatus = 2;

// One command and the names of its operands, in order.
struct Known {
    const char* name;
    std::vector<const language::Text*> operands;
};

const std::vector<Known>& knownCommands() {
    static const std::vector<Known> known = {
        {"open", {&adminText::kArgNumber, &adminText::kArgBalance}},
        {"passwd", {&adminText::kArgNumber}},
        {"list", {}},
        {"check", {}},
        {"upgrade", {}},
        {"release", {&adminText::kArgNumber}},
        {"init", {}},
        {"import", {&adminText::kArgFolder}},
        {"export", {&adminText::kArgFolder}},
        {"history", {&adminText::kArgNumber}},
        {"--help", {}},
        {"-h", {}},
        {"--version", {}},
    };
    return known;
}

// One line on standard error that names what is wrong: `problem`, the words
// as typed, and for a missing argument its name; then the usage. Exit
// status 2.
int usage(const language::Text& problem, const std::string& typed, const language::Text* missingName = nullptr) {
    platform::writeError(language::pick(problem));
    std::cerr << typed << std::flush;
    if (missingName != nullptr) {
        platform::writeError(language::pick(adminText::kMissingTail));
        platform::writeError(language::pick(*missingName));
    }
    std::cerr << std::endl;
    platform::writeError(language::pick(adminText::kUsage));
    return kUsageStatus;
}

int missing(const std::string& command, const language::Text& what) {
    return usage(adminText::kMissingHead, command, &what);
}

// The command's problem, when its operands do not fit it: 0 when they do.
int checkOperands(const std::vector<std::string>& args) {
    const std::string& command = args[0];
    for (const Known& k : knownCommands()) {
        if (command != k.name) continue;
        const std::size_t given = args.size() - 1;
        if (given < k.operands.size()) return missing(command, *k.operands[given]);
        if (given > k.operands.size()) return usage(adminText::kExtraArgument, args[k.operands.size() + 1]);
        return 0;
    }
    return usage(adminText::kUnknownCommand, command);
}

// A command on the database bank.
int onDatabase(const std::string& command, const std::vector<std::string>& args) {
    bank::startEngine(command != "init");
    bank::Books& books = *bank::engine().books();
    if (command == "init") return adminDatabase::init(books);
    if (command == "import") return adminDatabase::importFolder(books, args[1]);
    if (command == "export") return adminDatabase::exportFolder(books, args[1]);
    if (command == "history") return adminDatabase::history(books, args[1]);
    if (command == "open") return adminDatabase::open(books, args[1], args[2]);
    if (command == "passwd") return adminDatabase::passwd(books, args[1]);
    if (command == "release") return adminDatabase::release(books, args[1]);
    if (command == "list") return adminDatabase::list(books);
    if (command == "check") return adminDatabase::check(books);
    return adminDatabase::upgrade(books);
}

}  // namespace

int main(int argc, char** argv) {
    bank::setLongWaitNotice([] { catalogue::show(msg::kBankBusy, ""); });
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string folder;
    const bool inFolder = !args.empty() && args[0] == "-C";
    if (inFolder) {
        if (args.size() < 2) return missing("-C", adminText::kArgFolder);
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return missing("atm_admin", adminText::kArgCommand);
    if (const int problem = checkOperands(args)) return problem;

    bank::choice();
    const std::string command = args[0];
    if (command == "--help" || command == "-h") {
        platform::writeOut(language::pick(adminText::kUsage));
        return 0;
    }
    if (command == "--version") {
        platform::writeOut(commandLine::versionText("atm_admin"));
        return 0;
    }
    if (inFolder && admin::enterFolder(folder) != admin::kDone) return admin::kRefused;
    if (bank::choice() != bank::Choice::folder) return onDatabase(command, args);
    for (const char* databaseOnly : {"init", "import", "export", "history"}) {
        if (command == databaseOnly) {
            platform::writeError(language::pick(adminText::kDatabaseOnly));
            std::cerr << command << std::endl;
            return admin::kRefused;
        }
    }
    if (command == "open") return admin::open(args[1], args[2]);
    if (command == "passwd") return admin::passwd(args[1]);
    if (command == "release") return admin::release(args[1]);
    if (command == "list") return admin::list();
    if (command == "check") return admin::check();
    return admin::upgrade();
}
