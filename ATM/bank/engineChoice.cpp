// The engine chosen by ATM_BANK, started once per process.
#include <cstdlib>
#include <memory>

#include "engineChoice.h"
#include "bankText.h"
#include "databaseEngine.h"
#include "folderEngine.h"
#include "platform.h"

namespace bank {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kRefusedStatus = 1;

std::string address() {
    const char* value = std::getenv("ATM_BANK");
    return value ? value : "";
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

std::unique_ptr<Engine>& started() {
    static std::unique_ptr<Engine> engine;
    return engine;
}

}  // namespace

Choice choice() {
    static const Choice chosen = [] {
        const std::string value = address();
        if (value.empty()) return Choice::folder;
        if (!startsWith(value, "postgresql://") && !startsWith(value, "postgres://")) {
            platform::writeError(language::pick(bankText::kInvalidChoice));
            std::exit(kUsageStatus);
        }
        return databaseBuiltIn() ? Choice::database : Choice::notBuilt;
    }();
    return chosen;
}

std::string chosenName() {
    switch (choice()) {
        case Choice::folder:
            return language::pick(bankText::kFolder);
        case Choice::database:
            return "PostgreSQL";
        case Choice::notBuilt:
            return std::string("PostgreSQL") + language::pick(bankText::kNotBuiltMark);
    }
    return "";
}

void startEngine(bool needTables) {
    if (started()) return;
    switch (choice()) {
        case Choice::folder:
            started().reset(new FolderEngine());
            return;
        case Choice::notBuilt:
            platform::writeError(language::pick(bankText::kNotBuilt));
            std::exit(kRefusedStatus);
        case Choice::database:
            started() = openDatabase(address(), !needTables);
            return;
    }
}

Engine& engine() {
    startEngine();
    return *started();
}

}  // namespace bank
