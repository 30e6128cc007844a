// The engine chosen by ATM_BANK from the engines this program knows.
#include "engineChoice.h"

#include <cstdlib>

#include "bankText.h"
#include "folderEngine.h"
#include "platform.h"
#include "postgresEntry.h"

namespace bank {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kRefusedStatus = 1;

// compare stops at the end of `text`, so a text shorter than `head` is simply unequal.
bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// An entry without schemes serves the empty address and no other.
bool serves(const EngineEntry& entry, const std::string& address) {
    if (address.empty()) return entry.schemes.empty();
    for (const std::string& scheme : entry.schemes) {
        if (startsWith(address, scheme)) return true;
    }
    return false;
}

// The first matching row wins. The pointer leads into `engines` and is good only while that list
// lives.
const EngineEntry* servingEngine(const std::vector<EngineEntry>& engines, const std::string& address) {
    for (const EngineEntry& entry : engines) {
        if (serves(entry, address)) return &entry;
    }
    return nullptr;
}

}  // namespace

Chosen::Chosen(const EngineEntry& entry, const EngineEntry* folder, std::string address)
    : entry_(entry), address_(std::move(address)) {
    if (folder != nullptr) folderEntry_ = *folder;
}

// A missing `open` is tested first, so an engine that is not built is never reported as folder or
// database.
Choice Chosen::kind() const {
    if (entry_.open == nullptr) return Choice::notBuilt;
    return entry_.schemes.empty() ? Choice::folder : Choice::database;
}

std::string Chosen::name() const {
    std::string shown = language::pick(entry_.shownName);
    if (entry_.open == nullptr) return shown + language::pick(bankText::kNotBuiltMark);
    const std::string why = entry_.unavailable != nullptr ? entry_.unavailable() : std::string();
    if (!why.empty()) {
        shown += language::pick(bankText::kNoModuleMark) + why + language::pick(bankText::kNoModuleMarkEnd);
    }
    return shown;
}

// Opened at the first call and then kept: `needTables` matters only to the call that opens, and
// later calls get the same engine whatever they ask.
Engine* Chosen::engine(bool needTables) {
    if (!engine_ && entry_.open != nullptr) engine_ = entry_.open(address_, !needTables);
    return engine_.get();
}

// An entry with its own `openBooks` gives its books without opening the engine. Otherwise the
// engine is opened, and `noBooks_` remembers whether it had none, which decides the message in
// refuse().
Books* Chosen::books(bool needTables) {
    if (entry_.openBooks != nullptr) {
        if (!apartBooks_) apartBooks_ = entry_.openBooks();
        return apartBooks_.get();
    }
    Engine* opened = engine(needTables);
    if (opened == nullptr) return nullptr;
    Books* given = opened->books();
    noBooks_ = given == nullptr;
    return given;
}

// Opened from the folder's entry whichever engine was chosen, apart from what books() returns;
// null when the list has no such entry or it has no `openBooks`.
FolderMoves* Chosen::folder() {
    if (!folderBooks_ && folderEntry_ && folderEntry_->openBooks != nullptr) folderBooks_ = folderEntry_->openBooks();
    return folderBooks_ ? folderBooks_->moves() : nullptr;
}

// Only writes the message and hands back the status; ending the program is left to the caller.
int Chosen::refuse() const {
    platform::writeError(language::pick(noBooks_ ? bankText::kNoBooks : bankText::kNotBuilt));
    return kRefusedStatus;
}

std::optional<Chosen> chooseAmong(const std::vector<EngineEntry>& engines, const std::string& address) {
    const EngineEntry* entry = servingEngine(engines, address);
    if (entry == nullptr) return std::nullopt;
    // The empty address finds the folder's row, or null if no row lacks schemes.
    return Chosen(*entry, servingEngine(engines, ""), address);
}

Chosen chooseEngine() {
    // An unset variable counts as the empty address, so it chooses the engine without schemes.
    const char* value = std::getenv("ATM_BANK");
    // Every engine the programs know; a third one is one more row.
    std::optional<Chosen> chosen = chooseAmong({folderEntry(), postgresEntry()}, value ? value : "");
    if (!chosen) {
        platform::writeError(language::pick(bankText::kInvalidChoice));
        std::exit(kUsageStatus);
    }
    return std::move(*chosen);
}

}  // namespace bank
