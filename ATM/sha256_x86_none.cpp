// Builds without the x86 SHA extensions (another processor or compiler): the
// portable engine is the only one.
#include "sha256.h"

namespace sha256 {

const Engine* x86ShaEngine() { return nullptr; }

}  // namespace sha256
