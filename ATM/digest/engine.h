// Inside the digest library: the SHA-256 engines (a portable one, one on the
// SHA instructions of each processor family that has them, and one on BMI2
// and AVX for x86 processors without them), the streaming hasher, and the
// choice among the engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"

namespace sha256 {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kDigestSize = 32;

// The 64 round constants K0..K63.
extern const std::uint32_t kRoundConstants[64];

// The big-endian 32-bit word at p: how every engine reads message words.
inline std::uint32_t loadBe32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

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
// processor has none (cpuid).
const Engine* x86ShaEngine();

// The engine for x86 processors without the SHA extensions: the rounds on
// BMI1 and BMI2, the message schedule on AVX; null when this build or this
// processor has none of it (cpuid).
const Engine* x86Bmi2Engine();

// The tables of the two x86 engines, each defined in the file built with its
// instruction-set flags; reached only through x86ShaEngine() and
// x86Bmi2Engine(), which ask the processor first.
extern const Engine kX86ShaTable;
extern const Engine kX86Bmi2Table;

// The engine on the ARMv8 SHA-2 instructions, or null when this build or
// this processor has none (the operating system's hardware capabilities).
const Engine* arm64Sha2Engine();

// Every engine this machine runs, fastest first; the portable one is last.
std::vector<const Engine*> machineEngines();

// True when `engine` gives the known answers of the choice: SHA-256 of 0 to 8
// blocks of a fixed text, each compressed in one call (the multi-block path
// long passwords reach), and PBKDF2 of password "password", salt "salt", 2
// iterations (the keyed start and the two-compression loop).
bool passesSelfTest(const Engine& engine);

// The first of `candidates` (null entries skipped) that `allowed` names (all
// of them when it is empty) and that passes the self-test; the portable
// engine when none does.
const Engine& chooseEngine(const std::vector<const Engine*>& candidates, const std::vector<std::string>& allowed);

// The engine of this process, chosen on first use among machineEngines().
const Engine& engine();

// The initial chaining state H(0).
void initState(std::uint32_t state[8]);

// Writes the chaining state as the 32-byte big-endian digest.
void stateToBytes(const std::uint32_t state[8], unsigned char out[kDigestSize]);

// Streaming SHA-256 on one engine: update any number of times, then finish
// once.
class Hasher {
public:
    explicit Hasher(const Engine& engine);
    // Resumes from a chaining state reached after `bytesSoFar` bytes, a
    // multiple of the block size (HMAC starts from its keyed states this way).
    Hasher(const Engine& engine, const std::uint32_t state[8], std::uint64_t bytesSoFar);
    void update(const void* data, std::size_t len);
    void finish(unsigned char out[kDigestSize]);

private:
    const Engine* engine_;
    std::uint32_t state_[8];
    unsigned char buffer_[kBlockSize];
    std::size_t buffered_;
    std::uint64_t totalBytes_;
};

}  // namespace sha256

namespace pbkdf2 {

// The 32-byte HMAC-SHA256 of `data` under `key` (any length of either),
// computed on `engine` (the digest tests check each engine's keyed start
// with it).
std::string hmacSha256With(const sha256::Engine& engine, const std::string& key, const std::string& data);
// deriveKey (pbkdf2.h) on a given engine.
std::string deriveKeyWith(const sha256::Engine& engine, const std::string& password, const std::string& salt,
                          std::uint32_t iterations, std::size_t keyLength);

}  // namespace pbkdf2
