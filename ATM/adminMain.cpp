// atm_admin, the bank operator's tool: its command line.
//   atm_admin [-C DIR] open NUMBER BALANCE | passwd NUMBER | list | check |
//             upgrade | release NUMBER | init | import DIR | export DIR |
//             history NUMBER | --help | --version
#include <string>
#include <vector>

#include "admin.h"
#include "adminDatabase.h"
#include "adminDatabaseText.h"
#include "bankBooks.h"
#include "bankEngine.h"
#include "adminText.h"
#include "commandLine.h"
#include "pause.h"
#include "platform.h"

// The printer's pause, which every program fixes: atm_admin shows only the
// fatal texts of the catalogue, and none of them waits.
const int g_pauseMs = 0;

namespace {

constexpr int kUsageStatus = 2;

// The message goes to the error stream, and main returns the status of 2 as its own.
int usage() {
    platform::writeError(adminText::kUsage);
    return kUsageStatus;
}

// A command on the database bank.
int onDatabase(const std::string& command, const std::vector<std::string>& args) {
    // The engine is started before its books are fetched. Of the commands that get here, init
    // alone passes false.
    bank::startEngine(command != "init");
    bank::Books& books = *bank::engine().books();
    if (command == "init") return adminDatabase::init(books);
    // args[0] is the command itself, so operands start at args[1]. main has already matched their
    // number against its table, which is why no size is tested here.
    if (command == "import") return adminDatabase::importFolder(books, args[1]);
    if (command == "export") return adminDatabase::exportFolder(books, args[1]);
    if (command == "history") return adminDatabase::history(books, args[1]);
    if (command == "open") return adminDatabase::open(books, args[1], args[2]);
    if (command == "passwd") return adminDatabase::passwd(books, args[1]);
    if (command == "release") return adminDatabase::release(books, args[1]);
    if (command == "list") return adminDatabase::list(books);
    if (command == "check") return adminDatabase::check(books);
    // Reached by elimination: a command added to main's table but not to this chain would run
    // upgrade.
    return adminDatabase::upgrade(books);
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name; with argc 0 both ends are argv and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string folder;
    // -C counts only as the very first argument.
    const bool inFolder = !args.empty() && args[0] == "-C";
    if (inFolder) {
        if (args.size() < 2) return usage();
        folder = args[1];
        // With "-C bank open 1001 50" this leaves open, 1001, 50, so the command is args[0] with
        // or without -C.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    const std::string command = args[0];
    // args is not empty here, so the unsigned subtraction cannot wrap.
    const std::size_t operands = args.size() - 1;
    struct Known {
        const char* name;
        std::size_t operands;
    };
    const Known known[] = {{"open", 2},    {"passwd", 1},  {"list", 0},    {"check", 0},   {"upgrade", 0},
                           {"release", 1}, {"init", 0},    {"import", 1},  {"export", 1},  {"history", 1},
                           {"--help", 0},  {"--version", 0}};
    bool fits = false;
    // Name and operand count must both match: "list 5" ends in the usage text just as an unknown
    // word does.
    for (const Known& k : known) fits = fits || (command == k.name && operands == k.operands);
    if (!fits) return usage();

    bank::choice();
    if (command == "--help") {
        platform::writeOut(adminText::kUsage);
        return 0;
    }
    if (command == "--version") {
        platform::writeOut(commandLine::versionText("atm_admin"));
        return 0;
    }
    // Comes after --help and --version, which therefore answer even when the folder cannot be
    // entered, and before any command touches the bank.
    if (inFolder && admin::enterFolder(folder) != admin::kDone) return admin::kRefused;
    if (bank::choice() != bank::Choice::folder) return onDatabase(command, args);
    // These four passed the table but have no folder form; without this refusal they would fall
    // through to upgrade below.
    for (const char* databaseOnly : {"init", "import", "export", "history"}) {
        if (command == databaseOnly) {
            platform::writeError(std::string(adminText::kDatabaseOnly) + command + "\n");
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
