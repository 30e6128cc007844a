// Builds for processors other than 64-bit ARM: no engine on the ARMv8 SHA-2
// instructions.
#include "engine.h"

namespace sha256 {

const Engine* arm64Sha2Engine() { return nullptr; }

}  // namespace sha256
