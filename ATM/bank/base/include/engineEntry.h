// How the engine choice (engineChoice.h) knows an engine: by its name, the
// addresses in ATM_BANK it takes, and how it is opened. Each engine gives its
// own entry; the choice names none of them itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bankBooks.h"
#include "bankEngine.h"
#include "language.h"

namespace bank {

struct EngineEntry {
    // The engine's name in the registry: "folder", "postgres".
    std::string name;
    // The beginnings of the addresses it serves ("postgresql://"); none for
    // the engine that serves an empty ATM_BANK (the folder).
    std::vector<std::string> schemes;
    // Its name on the version line (GBK and English).
    language::Text shownName;
    // Opens the engine at `address`, connected and ready (with the bank's
    // tables in place unless `bare`, for the operator's "init"); an engine
    // that cannot reach its storage ends the process with a message that
    // names it (never a password) and status 1. Null when this program is
    // built without the engine.
    std::unique_ptr<Engine> (*open)(const std::string& address, bool bare) = nullptr;
    // The operator's books of an engine that gives them apart from the
    // engine itself (the folder's tool looks at a folder that no machine may
    // serve, such as one an export left unfinished); null when the books
    // come from the opened engine (Engine::books()).
    std::unique_ptr<Books> (*openBooks)() = nullptr;
    // Why this process cannot open the engine although the program is built
    // with it (its module cannot be loaded: the file and the system's
    // words), empty when it can; null for an engine always there. `open`
    // then ends the process saying the same.
    std::string (*unavailable)() = nullptr;
};

}  // namespace bank
