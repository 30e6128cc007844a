// Loading an engine's module: where it is looked for, and the one function
// it gives.
#include "engineModule.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "bankText.h"
#include "moduleEntry.h"
#include "platform.h"

namespace bank {
namespace {

constexpr int kNoModuleStatus = 1;

// What became of loading one module file in this process.
struct Loaded {
    std::string path;     // the file opened, or the one looked for last
    std::string problem;  // empty once loaded with its entry
    ModuleEntry entry = nullptr;
};

// The places of the module, in the order they are tried: beside the
// program (the build folder), then the installed tree.
std::vector<std::string> places(const std::string& file) {
    const std::string folder = platform::programFolder();
    if (folder.empty()) return {file};
    const std::filesystem::path installed = std::filesystem::path(folder) / ATM_MODULE_FROM_PROGRAM / file;
    return {folder + "/" + file, installed.lexically_normal().string()};
}

Loaded load(const EngineModule& module) {
    Loaded loaded;
    const std::vector<std::string> tried = places(module.file);
    // The first that is there; none there, the installed place is named.
    loaded.path = tried.back();
    for (const std::string& path : tried) {
        if (platform::exists(path)) {
            loaded.path = path;
            break;
        }
    }
    platform::Module opened;
    if (!platform::openModule(loaded.path, opened, loaded.problem)) return loaded;
    platform::ModuleFunction entry = platform::moduleFunction(opened, module.entry, loaded.problem);
    if (entry == nullptr) return loaded;
    loaded.entry = reinterpret_cast<ModuleEntry>(entry);
    return loaded;
}

// Each module file is loaded once, at its first use.
const Loaded& loadedOnce(const EngineModule& module) {
    static std::map<std::string, Loaded> modules;
    auto found = modules.find(module.file);
    if (found == modules.end()) found = modules.emplace(module.file, load(module)).first;
    return found->second;
}

}  // namespace

std::string moduleProblem(const EngineModule& module) {
    const Loaded& loaded = loadedOnce(module);
    return loaded.entry != nullptr ? std::string() : loaded.problem;
}

std::unique_ptr<Engine> openFromModule(const EngineModule& module, const std::string& address, bool bare) {
    const Loaded& loaded = loadedOnce(module);
    if (loaded.entry == nullptr) {
        // The system's words name the file themselves, mostly.
        const bool named = loaded.problem.compare(0, loaded.path.size(), loaded.path) == 0;
        platform::writeError(language::pick(bankText::kNoModule) + (named ? "" : loaded.path + ": ") +
                             loaded.problem + "\n");
        std::exit(kNoModuleStatus);
    }
    return std::unique_ptr<Engine>(loaded.entry(address.c_str(), bare ? 1 : 0));
}

}  // namespace bank
