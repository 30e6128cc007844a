// The engine chosen by ATM_BANK from the engines this program knows, started
// once per process.
#include <cstdlib>
#include <memory>
#include <vector>

#include "engineChoice.h"
#include "bankText.h"
#include "folderEngine.h"
#include "platform.h"
#include "postgresEntry.h"

namespace bank {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kRefusedStatus = 1;

std::string address() {
    const char* value = std::getenv("ATM_BANK");
    return value ? value : "";
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// Every engine the programs know, by name; a third one is one more row.
const std::vector<EngineEntry>& registry() {
    static const std::vector<EngineEntry> engines = {folderEntry(), postgresEntry()};
    return engines;
}

// The engine that serves `value`: the one without schemes for an empty
// address, else the one whose scheme begins it; null for none.
const EngineEntry* servingEngine(const std::string& value) {
    for (const EngineEntry& entry : registry()) {
        if (value.empty() && entry.schemes.empty()) return &entry;
        for (const std::string& scheme : entry.schemes) {
            if (!value.empty() && startsWith(value, scheme)) return &entry;
        }
    }
    return nullptr;
}

// The chosen engine's entry, read at the first call. An address no engine
// serves ends the process with a message and status 2.
const EngineEntry& chosenEntry() {
    static const EngineEntry* const chosen = [] {
        const EngineEntry* entry = servingEngine(address());
        if (entry == nullptr) {
            platform::writeError(language::pick(bankText::kInvalidChoice));
            std::exit(kUsageStatus);
        }
        return entry;
    }();
    return *chosen;
}

std::unique_ptr<Engine>& started() {
    static std::unique_ptr<Engine> engine;
    return engine;
}

}  // namespace

Choice choice() {
    const EngineEntry& entry = chosenEntry();
    if (entry.open == nullptr) return Choice::notBuilt;
    return entry.schemes.empty() ? Choice::folder : Choice::database;
}

std::string chosenName() {
    const EngineEntry& entry = chosenEntry();
    std::string shown = language::pick(entry.shownName);
    if (entry.open == nullptr) shown += language::pick(bankText::kNotBuiltMark);
    return shown;
}

void startEngine(bool needTables) {
    if (started()) return;
    const EngineEntry& entry = chosenEntry();
    if (entry.open == nullptr) {
        platform::writeError(language::pick(bankText::kNotBuilt));
        std::exit(kRefusedStatus);
    }
    started() = entry.open(address(), !needTables);
}

Engine& engine() {
    startEngine();
    return *started();
}

Books& books(bool needTables) {
    const EngineEntry& entry = chosenEntry();
    if (entry.openBooks != nullptr) {
        static const std::unique_ptr<Books> apart = entry.openBooks();
        return *apart;
    }
    startEngine(needTables);
    return *engine().books();
}

}  // namespace bank
