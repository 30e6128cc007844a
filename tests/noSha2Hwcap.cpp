// Preloaded into a 64-bit ARM test program under qemu, whose processor models
// all have the SHA-2 instructions: answers the hardware capabilities with the
// SHA-2 bit cleared, so that the program sees a processor without them.
#include <asm/hwcap.h>
#include <dlfcn.h>
#include <elf.h>

extern "C" unsigned long getauxval(unsigned long type) {
    using Real = unsigned long (*)(unsigned long);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getauxval"));
    const unsigned long value = real(type);
    return type == AT_HWCAP ? value & ~static_cast<unsigned long>(HWCAP_SHA2) : value;
}
