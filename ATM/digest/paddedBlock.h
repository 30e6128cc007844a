// What the engines that run PBKDF2 in C++ share: the rounds' sigma functions,
// the constants of a PBKDF2 block, a keyed chaining state with its round 0,
// and the PBKDF2 loop around a compression. Everything here has internal
// linkage, so each engine's source compiles it with that source's own flags
// (and no engine ever runs another's instructions).
#pragma once

#include <cstdint>

#include "engine.h"

namespace sha256 {
namespace {

inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t bigSigma0(std::uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
inline std::uint32_t bigSigma1(std::uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }

// PBKDF2 compresses only blocks that hold a 32-byte value after one key
// block: words 8 to 15 are always the padding (0x80000000, six zeros, the
// length 96 bytes = 768 bits), so their share of the schedule is constant.
constexpr std::uint32_t kPadWord = 0x80000000u;
constexpr std::uint32_t kLengthWord = (64 + 32) * 8;

// A keyed chaining state (ipad or opad absorbed) and what it makes constant
// in every block compressed from it: round 0 reads the state and message
// word 0 only, so it reduces to two additions.
struct KeyedStart {
    std::uint32_t state[8];
    std::uint32_t round0A;  // a after round 0, less message word 0
    std::uint32_t round0E;  // e after round 0, less message word 0
    std::uint32_t bc;       // b ^ c of round 1
};

inline KeyedStart keyedStart(const std::uint32_t s[8]) {
    KeyedStart k;
    for (int i = 0; i < 8; ++i) k.state[i] = s[i];
    const std::uint32_t t1 = s[7] + bigSigma1(s[4]) + (s[6] ^ (s[4] & (s[5] ^ s[6]))) + kRoundConstants[0];
    const std::uint32_t t2 = bigSigma0(s[0]) + ((s[0] & s[1]) ^ (s[2] & (s[0] ^ s[1])));
    k.round0A = t1 + t2;
    k.round0E = s[3] + t1;
    k.bc = s[0] ^ s[1];
    return k;
}

// The chaining state after a compression from `k` whose rounds ended with
// a..h.
inline void addToStart(const KeyedStart& k, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                       std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t h, std::uint32_t out[8]) {
    const std::uint32_t last[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) out[i] = k.state[i] + last[i];
}

// u = HMAC(u), t ^= u, `rounds` times, with `compress(start, message, out)`
// compressing one padded 32-byte block from a keyed start.
template <typename Compress>
inline void pbkdf2Loop(Compress compress, const std::uint32_t inner[8], const std::uint32_t outer[8],
                       std::uint32_t u[8], std::uint32_t t[8], std::uint64_t rounds) {
    const KeyedStart innerStart = keyedStart(inner);
    const KeyedStart outerStart = keyedStart(outer);
    std::uint32_t uw[8], tw[8], h[8];
    for (int i = 0; i < 8; ++i) uw[i] = u[i], tw[i] = t[i];
    for (; rounds > 0; --rounds) {
        compress(innerStart, uw, h);
        compress(outerStart, h, uw);
        for (int i = 0; i < 8; ++i) tw[i] ^= uw[i];
    }
    for (int i = 0; i < 8; ++i) u[i] = uw[i], t[i] = tw[i];
}

}  // namespace
}  // namespace sha256
