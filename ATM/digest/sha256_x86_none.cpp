// Builds without the x86 SHA extensions (another processor or compiler): no
// engine on them.
#include "engine.h"

namespace sha256 {

const Engine* x86ShaEngine() { return nullptr; }

}  // namespace sha256
