// atm_admin, the bank operator's tool: its command line.
//   atm_admin [-C DIR] open NUMBER BALANCE | passwd NUMBER | list [--csv] |
//             check | upgrade | release NUMBER | init | import DIR |
//             export DIR [--retire] | history NUMBER [--csv] | resolve POSTING |
//             help [COMMAND] |
//             COMMAND --help | -h | --help | --version
#include <iostream>
#include <string>
#include <vector>

#include "admin.h"
#include "adminDatabase.h"
#include "adminDatabaseText.h"
#include "adminOutput.h"
#include "adminTable.h"
#include "adminText.h"
#include "bankBooks.h"
#include "engineChoice.h"
#include "bankLock.h"
#include "catalogue.h"
#include "commandLine.h"
#include "platform.h"

namespace {

constexpr int kUsageStatus = 2;

// A command's operands, as typed after its name, the form of its table, and
// whether an export retires the database.
struct Call {
    std::vector<std::string> operands;
    adminTable::Form form;
    bool retire;
};

// One command: the names of its operands, in order; its help; what it does on
// the folder engine and on an engine with books (bankBooks.h), null where it
// is not for that engine.
struct Known {
    const char* name;
    std::vector<const language::Text*> operands;
    const language::Text* help = nullptr;
    int (*onFolder)(const Call&) = nullptr;
    int (*onBooks)(bank::Books&, const Call&) = nullptr;
};

// An account the bank has never had has no history to show.
int historyOf(bank::Books& books, const Call& call) {
    const std::string& number = call.operands[0];
    if (!bank::engine().accountExists(number)) {
        return adminOutput::refuse({adminOutput::zh(adminText::kNoSuchAccount), adminOutput::as(number)});
    }
    return adminDatabase::history(books, number, call.form);
}

const std::vector<Known>& knownCommands() {
    using bank::Books;
    static const std::vector<Known> known = {
        {"open", {&adminText::kArgNumber, &adminText::kArgBalance}, &adminText::kHelpOpen,
         [](const Call& c) { return admin::open(c.operands[0], c.operands[1]); },
         [](Books& b, const Call& c) { return adminDatabase::open(b, c.operands[0], c.operands[1]); }},
        {"passwd", {&adminText::kArgNumber}, &adminText::kHelpPasswd,
         [](const Call& c) { return admin::passwd(c.operands[0]); },
         [](Books& b, const Call& c) { return adminDatabase::passwd(b, c.operands[0]); }},
        {"list", {}, &adminText::kHelpList, [](const Call& c) { return admin::list(c.form); },
         [](Books& b, const Call& c) { return adminDatabase::list(b, c.form); }},
        {"check", {}, &adminText::kHelpCheck, [](const Call&) { return admin::check(); },
         [](Books& b, const Call&) { return adminDatabase::check(b); }},
        {"upgrade", {}, &adminText::kHelpUpgrade, [](const Call&) { return admin::upgrade(); },
         [](Books& b, const Call&) { return adminDatabase::upgrade(b); }},
        {"release", {&adminText::kArgNumber}, &adminText::kHelpRelease,
         [](const Call& c) { return admin::release(c.operands[0]); },
         [](Books& b, const Call& c) { return adminDatabase::release(b, c.operands[0]); }},
        {"init", {}, &adminText::kHelpInit, nullptr, [](Books& b, const Call&) { return adminDatabase::init(b); }},
        {"import", {&adminText::kArgFolder}, &adminText::kHelpImport, nullptr,
         [](Books& b, const Call& c) { return adminDatabase::importFolder(b, c.operands[0]); }},
        {"export", {&adminText::kArgFolder}, &adminText::kHelpExport, nullptr,
         [](Books& b, const Call& c) { return adminDatabase::exportFolder(b, c.operands[0], c.retire); }},
        {"history", {&adminText::kArgNumber}, &adminText::kHelpHistory, nullptr, historyOf},
        {"resolve", {&adminText::kArgPosting}, &adminText::kHelpResolve, nullptr,
         [](Books& b, const Call& c) { return adminDatabase::resolve(b, c.operands[0]); }},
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
    platform::writeError(std::string(language::pick(adminText::kUsage)) + language::pick(adminText::kUsageMore));
    return kUsageStatus;
}

// The command of that name with a help of its own, or null.
const Known* commandNamed(const std::string& name) {
    for (const Known& k : knownCommands()) {
        if (name == k.name && k.help != nullptr) return &k;
    }
    return nullptr;
}

// `help COMMAND` and `COMMAND --help`: the help of one command.
int commandHelp(const std::string& name) {
    const Known* known = commandNamed(name);
    if (known == nullptr) return usage(adminText::kUnknownCommand, name);
    platform::writeOut(language::pick(*known->help));
    return 0;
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
    if (args[0] == "help") {
        if (args.size() > 2) return usage(adminText::kExtraArgument, args[2]);
        if (args.size() == 2) return commandHelp(args[1]);
        platform::writeOut(std::string(language::pick(adminText::kUsage)) + language::pick(adminText::kUsageMore));
        return 0;
    }
    // COMMAND --help, wherever the switch stands: never an operand.
    if (commandNamed(args[0]) != nullptr) {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") return commandHelp(args[0]);
        }
    }
    // --csv, before or after the command, is a switch of list and history.
    bool csv = false;
    for (auto at = args.begin(); at != args.end();) {
        if (*at == "--csv") {
            csv = true;
            at = args.erase(at);
        } else {
            ++at;
        }
    }
    if (args.empty()) return missing("atm_admin", adminText::kArgCommand);
    if (csv && args[0] != "list" && args[0] != "history") return usage(adminText::kExtraArgument, "--csv");
    // --retire, after the command, is a switch of export.
    bool retire = false;
    for (auto at = args.begin() + 1; at != args.end();) {
        if (*at == "--retire" && args[0] == "export") {
            retire = true;
            at = args.erase(at);
        } else {
            ++at;
        }
    }
    if (const int problem = checkOperands(args)) return problem;

    bank::choice();
    const std::string command = args[0];
    // -C names a folder bank; ATM_BANK a database: never both at once.
    if (inFolder && bank::choice() != bank::Choice::folder) return usage(adminText::kBankAndFolder, "");
    if (command == "--help" || command == "-h") {
        platform::writeOut(std::string(language::pick(adminText::kUsage)) + language::pick(adminText::kUsageMore));
        return 0;
    }
    if (command == "--version") {
        platform::writeOut(commandLine::versionText("atm_admin"));
        return 0;
    }
    for (const char* takesNumber : {"open", "passwd", "release", "history"}) {
        if (command != takesNumber) continue;
        if (const int refused = admin::refuseNumber(args[1], command == "open")) return refused;
    }
    if (inFolder && admin::enterFolder(folder) != admin::kDone) return admin::kRefused;
    const Known& known = *commandNamed(command);
    const Call call{std::vector<std::string>(args.begin() + 1, args.end()), adminTable::chosen(csv), retire};
    // The one place where the engines part: an engine with books is asked
    // through them; the folder's commands work on its files.
    if (bank::choice() != bank::Choice::folder) {
        bank::startEngine(command != "init");
        return known.onBooks(*bank::engine().books(), call);
    }
    if (known.onFolder == nullptr) {
        platform::writeError(language::pick(adminText::kDatabaseOnly));
        std::cerr << command << std::endl;
        return admin::kRefused;
    }
    return known.onFolder(call);
}
