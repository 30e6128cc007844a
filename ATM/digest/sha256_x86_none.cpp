// Builds for another processor or compiler: no engine on the x86 SHA
// extensions, nor on BMI2 and AVX.
#include "engine.h"

namespace sha256 {

const Engine* x86ShaEngine() { return nullptr; }
const Engine* x86Bmi2Engine() { return nullptr; }

}  // namespace sha256
