// Which engine serves the bank in this process. The environment variable
// ATM_BANK chooses one from the engines the programs know (engineEntry.h):
// unset or empty, the folder in the working directory; an address, the
// engine whose scheme begins it ("postgresql://" or "postgres://": the
// database engine, "postgres"). A program reads it once, in main, and hands
// what it chose down.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bankBooks.h"
#include "bankEngine.h"
#include "engineEntry.h"

namespace bank {

// How the environment chose.
enum class Choice {
    folder,    // ATM_BANK unset or empty: the folder engine
    database,  // an address, served by an engine this program has
    notBuilt,  // an address of an engine this program is built without
};

// The engine chosen, and what it opened: the engine, its books, the books
// of the working directory's folder (for moving a bank into or out of the
// chosen one). Each is opened at its first use and lives as long as this.
class Chosen {
public:
    // The engine of `engines` that serves `address`; `folder` the one that
    // serves an empty address (null when there is none).
    Chosen(const EngineEntry& entry, const EngineEntry* folder, std::string address);

    Choice kind() const;
    // The chosen engine's name for the version line, also of an engine this
    // program does not have, or whose module cannot be loaded (then with
    // why; the module is loaded to tell).
    std::string name() const;
    // The engine, connected and ready (with the bank's tables unless
    // `needTables` is false, for the operator's "init"; asked once). Null
    // when this program is built without it: refuse() says so. A server that
    // cannot be reached ends the process with a message and status 1.
    Engine* engine(bool needTables = true);
    // The operator's books of the chosen engine: those the engine gives
    // apart from itself, else the opened engine's (as engine(needTables)
    // opens it). Null when the engine is not built or gives none.
    Books* books(bool needTables = true);
    // The folder in the working directory, as import and export move a bank;
    // null when no engine of this program keeps a folder.
    FolderMoves* folder();
    // Says on standard error why engine(), books() or folder() gave nothing;
    // the exit status for it (1).
    int refuse() const;

private:
    EngineEntry entry_;
    std::optional<EngineEntry> folderEntry_;
    std::string address_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Books> apartBooks_;
    std::unique_ptr<Books> folderBooks_;
    bool noBooks_ = false;  // the engine opened and gave no books
};

// The engine of `engines` that serves `address` (the one without schemes for
// an empty address, else the one whose scheme begins it); nothing when none
// does.
std::optional<Chosen> chooseAmong(const std::vector<EngineEntry>& engines, const std::string& address);

// The engine ATM_BANK chooses among the engines this program knows, read
// here. Anything but empty or an address an engine serves ends the process
// with a message and status 2.
Chosen chooseEngine();

}  // namespace bank
