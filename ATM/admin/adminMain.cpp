// atm_admin, the bank operator's tool: its command line.
//   atm_admin [-C DIR] open NUMBER BALANCE | passwd NUMBER | list [--csv] |
//             check | upgrade | release NUMBER | init | import DIR |
//             export DIR [--retire] | history NUMBER [--csv] | resolve POSTING |
//             help [COMMAND] | --help [COMMAND] |
//             COMMAND --help | -h | --version;
//   "--" ends the switches.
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
#include "longWait.h"
#include "catalogue.h"
#include "commandLine.h"
#include "platform.h"

namespace {

constexpr int kUsageStatus = 2;

// A command's operands, as typed after its name, the form of its table,
// whether an export retires the database, and the engine chosen.
struct Call {
    std::vector<std::string> operands;
    adminTable::Form form;
    bool retire;
    bank::Chosen& chosen;
};

// One command: the names of its operands, in order; its help; what it does
// on the books of every engine, or on a database's own books (bankBooks.h).
struct Known {
    const char* name;
    std::vector<const language::Text*> operands;
    const language::Text* help = nullptr;
    int (*onBooks)(bank::Books&, const Call&) = nullptr;
    int (*onJournal)(bank::JournalBooks&, const Call&) = nullptr;
};

// An account the bank has never had has no history to show.
int historyOf(bank::JournalBooks& books, const Call& call) {
    const std::string& number = call.operands[0];
    bank::Engine* engine = call.chosen.engine();
    if (engine == nullptr) return call.chosen.refuse();
    if (!engine->accountExists(number)) {
        return adminOutput::refuse({adminOutput::zh(adminText::kNoSuchAccount), adminOutput::as(number)});
    }
    return adminDatabase::history(books, number, call.form);
}

const std::vector<Known>& knownCommands() {
    using bank::Books;
    using bank::JournalBooks;
    static const std::vector<Known> known = {
        {"open", {&adminText::kArgNumber, &adminText::kArgBalance}, &adminText::kHelpOpen,
         [](Books& b, const Call& c) { return admin::open(b, c.operands[0], c.operands[1]); }},
        {"passwd", {&adminText::kArgNumber}, &adminText::kHelpPasswd,
         [](Books& b, const Call& c) { return admin::passwd(b, c.operands[0]); }},
        {"list", {}, &adminText::kHelpList, [](Books& b, const Call& c) { return admin::list(b, c.form); }},
        {"check", {}, &adminText::kHelpCheck, [](Books& b, const Call&) { return admin::check(b); }},
        {"upgrade", {}, &adminText::kHelpUpgrade, [](Books& b, const Call&) { return admin::upgrade(b); }},
        {"release", {&adminText::kArgNumber}, &adminText::kHelpRelease,
         [](Books& b, const Call& c) { return admin::release(b, c.operands[0]); }},
        {"init", {}, &adminText::kHelpInit, nullptr, [](JournalBooks& b, const Call&) { return adminDatabase::init(b); }},
        {"import", {&adminText::kArgFolder}, &adminText::kHelpImport, nullptr,
         [](JournalBooks& b, const Call& c) {
             bank::FolderMoves* folder = c.chosen.folder();
             return folder == nullptr ? c.chosen.refuse() : adminDatabase::importFolder(b, *folder, c.operands[0]);
         }},
        {"export", {&adminText::kArgFolder}, &adminText::kHelpExport, nullptr,
         [](JournalBooks& b, const Call& c) {
             bank::FolderMoves* folder = c.chosen.folder();
             if (folder == nullptr) return c.chosen.refuse();
             return adminDatabase::exportFolder(b, *folder, c.operands[0], c.retire);
         }},
        {"history", {&adminText::kArgNumber}, &adminText::kHelpHistory, nullptr, historyOf},
        {"resolve", {&adminText::kArgPosting}, &adminText::kHelpResolve, nullptr,
         [](JournalBooks& b, const Call& c) { return adminDatabase::resolve(b, c.operands[0]); }},
        // Taken before the table is asked; here for its help (help help).
        {"help", {}, &adminText::kHelpHelp},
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
    // "--" ends the switches, as in git: every word after it is the command
    // or an operand, never a switch (`atm_admin -- list` runs list).
    std::size_t switchesEnd = args.size();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--") continue;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        switchesEnd = i;
        break;
    }
    if (args.empty()) return missing("atm_admin", adminText::kArgCommand);
    const auto isHelpSwitch = [](const std::string& word) { return word == "--help" || word == "-h"; };
    // help [COMMAND], and --help or -h before a command: the usage, or that
    // command's help (`help help`, `help --help`: help's own).
    if (args[0] == "help" || (switchesEnd > 0 && isHelpSwitch(args[0]) && args.size() > 1)) {
        if (args.size() > 2) return usage(adminText::kExtraArgument, args[2]);
        if (args.size() == 2) return commandHelp(switchesEnd > 1 && isHelpSwitch(args[1]) ? "help" : args[1]);
        platform::writeOut(std::string(language::pick(adminText::kUsage)) + language::pick(adminText::kUsageMore));
        return 0;
    }
    // COMMAND --help, wherever the switch stands before "--": never an operand.
    if (commandNamed(args[0]) != nullptr) {
        for (std::size_t i = 1; i < switchesEnd; ++i) {
            if (isHelpSwitch(args[i])) return commandHelp(args[0]);
        }
    }
    // --csv, before or after the command, is a switch of list and history;
    // --retire, after the command, a switch of export.
    bool csv = false;
    bool retire = false;
    for (std::size_t i = 0; i < switchesEnd && i < args.size();) {
        const bool isCsv = args[i] == "--csv";
        const bool isRetire = i > 0 && args[i] == "--retire" && args[0] == "export";
        if (!isCsv && !isRetire) {
            ++i;
            continue;
        }
        csv = csv || isCsv;
        retire = retire || isRetire;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        --switchesEnd;
    }
    if (args.empty()) return missing("atm_admin", adminText::kArgCommand);
    if (csv && args[0] != "list" && args[0] != "history") return usage(adminText::kExtraArgument, "--csv");
    if (const int problem = checkOperands(args)) return problem;

    bank::Chosen chosen = bank::chooseEngine();
    const std::string command = args[0];
    // -C names a folder bank; ATM_BANK a database: never both at once.
    if (inFolder && chosen.kind() != bank::Choice::folder) return usage(adminText::kBankAndFolder, "");
    if (command == "--help" || command == "-h") {
        platform::writeOut(std::string(language::pick(adminText::kUsage)) + language::pick(adminText::kUsageMore));
        return 0;
    }
    if (command == "--version") {
        platform::writeOut(commandLine::versionText("atm_admin", chosen.name()));
        return 0;
    }
    for (const char* takesNumber : {"open", "passwd", "release", "history"}) {
        if (command != takesNumber) continue;
        // A number that begins with "-" is a mistyped switch: a command line
        // that cannot run.
        if (!args[1].empty() && args[1][0] == '-') return usage(adminText::kNumberIsOption, args[1]);
        if (const int refused = admin::refuseNumber(args[1], command == "open")) return refused;
    }
    if (inFolder && admin::enterFolder(folder) != admin::kDone) return admin::kRefused;
    const Known& known = *commandNamed(command);
    const Call call{std::vector<std::string>(args.begin() + 1, args.end()), adminTable::chosen(csv), retire, chosen};
    // Every engine's books take the commands of every engine; a database's
    // own books take the rest.
    bank::Books* books = chosen.books(command != "init");
    if (books == nullptr) return chosen.refuse();
    if (known.onBooks != nullptr) return known.onBooks(*books, call);
    bank::JournalBooks* journal = books->journal();
    if (journal == nullptr) {
        platform::writeError(language::pick(adminText::kDatabaseOnly));
        std::cerr << command << std::endl;
        return admin::kRefused;
    }
    return known.onJournal(*journal, call);
}
