// Chooses the SHA-256 engine once per process: the fastest one the processor
// runs that gives the self-test's known answer, else the portable one.
#include <atomic>
#include <mutex>

#include "engine.h"

namespace sha256 {
namespace {

// PBKDF2-HMAC-SHA256 of "password" with salt "salt", 2 iterations, 32 bytes:
// one HMAC through the engine's block compression, then one round of its
// two-compression loop.
constexpr unsigned char kSelfTestKey[kDigestSize] = {
    0xae, 0x4d, 0x0c, 0x95, 0xaf, 0x6b, 0x46, 0xd3, 0x2d, 0x0a, 0xdf, 0xf9, 0x28, 0xf0, 0x6d, 0xd0,
    0x2a, 0x30, 0x3f, 0x8e, 0xf3, 0xc2, 0x51, 0xdf, 0xd6, 0xe2, 0xd8, 0x5a, 0x95, 0x47, 0x4c, 0x43,
};

std::mutex g_choiceMutex;
std::vector<std::string> g_allowed;
std::atomic<const Engine*> g_chosen{nullptr};

bool isAllowed(const Engine& engine, const std::vector<std::string>& allowed) {
    if (allowed.empty()) return true;
    for (const std::string& name : allowed) {
        if (name == engine.name) return true;
    }
    return false;
}

}  // namespace

std::vector<const Engine*> machineEngines() {
    std::vector<const Engine*> engines;
    for (const Engine* e : {x86ShaEngine(), arm64Sha2Engine(), x86Bmi2Engine()}) {
        if (e != nullptr) engines.push_back(e);
    }
    engines.push_back(&portableEngine());
    return engines;
}

bool passesSelfTest(const Engine& engine) {
    const std::string key = pbkdf2::deriveKeyWith(engine, "password", "salt", 2, kDigestSize);
    return key == std::string(reinterpret_cast<const char*>(kSelfTestKey), kDigestSize);
}

const Engine& chooseEngine(const std::vector<const Engine*>& candidates, const std::vector<std::string>& allowed) {
    for (const Engine* candidate : candidates) {
        if (candidate != nullptr && isAllowed(*candidate, allowed) && passesSelfTest(*candidate)) return *candidate;
    }
    return portableEngine();
}

const Engine& engine() {
    const Engine* chosen = g_chosen.load(std::memory_order_acquire);
    if (chosen == nullptr) {
        std::lock_guard<std::mutex> lock(g_choiceMutex);
        chosen = g_chosen.load(std::memory_order_relaxed);
        if (chosen == nullptr) {
            chosen = &chooseEngine(machineEngines(), g_allowed);
            g_chosen.store(chosen, std::memory_order_release);
        }
    }
    return *chosen;
}

const char* engineName() { return engine().name; }

bool restrictEngines(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(g_choiceMutex);
    if (g_chosen.load(std::memory_order_relaxed) != nullptr) return false;
    g_allowed = names;
    return true;
}

}  // namespace sha256
