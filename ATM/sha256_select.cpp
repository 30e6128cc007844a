// Chooses the SHA-256 engine once per process: the x86 SHA extensions where
// the processor has them, the portable code everywhere else.
#include <atomic>

#include "sha256.h"

namespace sha256 {
namespace {

std::atomic<const Engine*> g_chosen{nullptr};

}  // namespace

const Engine& engine() {
    const Engine* chosen = g_chosen.load(std::memory_order_acquire);
    if (chosen == nullptr) {
        chosen = x86ShaEngine();
        if (chosen == nullptr) chosen = &portableEngine();
        g_chosen.store(chosen, std::memory_order_release);
    }
    return *chosen;
}

bool forceEngine(const std::string& name) {
    const Engine* candidates[] = {x86ShaEngine(), &portableEngine()};
    for (const Engine* candidate : candidates) {
        if (candidate != nullptr && name == candidate->name) {
            g_chosen.store(candidate, std::memory_order_release);
            return true;
        }
    }
    return false;
}

}  // namespace sha256
