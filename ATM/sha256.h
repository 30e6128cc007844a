// SHA-256 (FIPS 180-4): a streaming hasher, and the engines that run its block
// compression (a portable one and, where the processor has them, one on the
// x86 SHA extensions), chosen once at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sha256 {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kDigestSize = 32;

// The 64 round constants K0..K63.
extern const std::uint32_t kRoundConstants[64];

// One implementation of the compression function.
struct Engine {
    const char* name;
    // Runs the compression over `blocks` consecutive 64-byte blocks, updating
    // the eight-word chaining state in place.
    void (*compress)(std::uint32_t state[8], const unsigned char* data, std::size_t blocks);
    // The PBKDF2-HMAC-SHA256 inner loop, repeated `rounds` times:
    // u = HMAC(u), t ^= u, where HMAC starts from the keyed chaining states
    // `inner` and `outer` (ipad and opad blocks already absorbed) and u, t are
    // 32-byte values held as eight big-endian words. Each round is exactly
    // two compressions of pre-padded blocks.
    void (*pbkdf2Rounds)(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                         std::uint32_t t[8], std::uint64_t rounds);
};

// The portable engine, correct on every processor and compiler.
const Engine& portableEngine();

// The engine on the x86 SHA extensions, or null when this build or this
// processor has none.
const Engine* x86ShaEngine();

// The engine this process uses: the fastest one the processor runs, chosen on
// first use. Never null.
const Engine& engine();

// Makes engine() answer the engine of that name ("portable", "x86-sha") from
// now on. Answers false, changing nothing, when this machine cannot run it.
bool forceEngine(const std::string& name);

// The initial chaining state H(0).
void initState(std::uint32_t state[8]);

// Writes the chaining state as the 32-byte big-endian digest.
void stateToBytes(const std::uint32_t state[8], unsigned char out[kDigestSize]);

// Streaming SHA-256: update any number of times, then finish once.
class Hasher {
public:
    Hasher();
    // Resumes from a chaining state reached after `bytesSoFar` bytes, a
    // multiple of the block size (HMAC starts from its keyed states this way).
    Hasher(const std::uint32_t state[8], std::uint64_t bytesSoFar);
    void update(const void* data, std::size_t len);
    void finish(unsigned char out[kDigestSize]);

private:
    std::uint32_t state_[8];
    unsigned char buffer_[kBlockSize];
    std::size_t buffered_;
    std::uint64_t totalBytes_;
};

}  // namespace sha256
