// The SHA-256 engine behind every password digest of this process: the x86
// SHA extensions, BMI2 and AVX on x86 processors without them, the ARMv8 SHA-2
// instructions, or portable C++. It is chosen once, on first use, among the
// engines the processor runs, and only after it has given known answers
// (SHA-256 of 0 to 8 blocks, a short PBKDF2); an engine that gives a wrong
// answer is passed over for the next one, down to the portable engine.
#pragma once

#include <string>
#include <vector>

namespace sha256 {

// The name of the engine in use ("x86-sha", "x86-bmi2", "arm64-sha2" or
// "portable"), choosing it first when nothing has been digested yet.
const char* engineName();

// Limits the choice to the engines named (the portable engine remains the
// last resort whatever the list holds). Takes effect only before the first
// digest of the process: answers false, changing nothing, once the engine
// is chosen.
bool restrictEngines(const std::vector<std::string>& names);

}  // namespace sha256
