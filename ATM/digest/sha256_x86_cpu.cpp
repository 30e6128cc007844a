// Which x86 engines this processor runs, asked through cpuid and xgetbv. This
// file is built without any engine's instruction-set flags, so that nothing
// here (nor the static set-up of its answers) can execute an instruction an
// old processor lacks before the answer is known; the engines' own files only
// provide their tables (engine.h).
#include <cpuid.h>

#include <cstdint>

#include "engine.h"

namespace sha256 {
namespace {

// The extended control register 0: which register states the system saves.
// Inline assembly, since the compiler's intrinsic needs the -mxsave flag.
std::uint64_t extendedControl0() {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t(high) << 32) | low;
}

bool processorHasShaNi() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

bool processorHasAvxBmi2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool avx = (ecx & bit_AVX) != 0, osxsave = (ecx & bit_OSXSAVE) != 0;
    if (!avx || !osxsave) return false;
    // The system saves the SSE and AVX registers on a task switch.
    if ((extendedControl0() & 0x6) != 0x6) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & bit_BMI) != 0 && (ebx & bit_BMI2) != 0;
}

}  // namespace

const Engine* x86ShaEngine() {
    static const bool supported = processorHasShaNi();
    return supported ? &kX86ShaTable : nullptr;
}

const Engine* x86Bmi2Engine() {
    static const bool supported = processorHasAvxBmi2();
    return supported ? &kX86Bmi2Table : nullptr;
}

}  // namespace sha256
