// SHA-256 for x86 processors without the SHA extensions but with AVX, BMI1
// and BMI2 (Intel from Haswell on, for instance). Built with -mavx -mbmi
// -mbmi2 for this file only; the engine is offered only after cpuid confirms
// the instructions and xgetbv that the system saves the AVX state (in
// sha256_x86_cpu.cpp, built without these flags).
//
// The rounds are the portable engine's in C++, which these flags turn into
// rorx (rotations that keep their operand: no copies) and andn, with their
// additions by lea; the message schedule of PBKDF2's blocks runs four words
// at a time in the vector unit, each group placed among the rounds before
// its use so that the two overlap (PBKDF2's compressions are sequential, and
// a schedule computed whole before the first round delays every block).
#include <immintrin.h>

#include "paddedBlock.h"

namespace sha256 {
namespace {



// x + y by lea, which the processor may run on an address unit: the rounds
// have more additions than the integer units have room for beside the
// rotations and logic.
inline std::uint32_t addByLea(std::uint32_t x, std::uint32_t y) {
    std::uint32_t sum;
    __asm__("leal (%q1,%q2), %0" : "=r"(sum) : "r"(x), "r"(y));
    return sum;
}

// One round, the working variables renamed by the caller (only d and h
// change); `bc` holds b ^ c on entry and a ^ b on exit. kw is the message
// word with its round constant added. Ch(e, f, g) = (e & f) + (~e & g), the
// two having no bit in common.
inline __attribute__((always_inline)) void round(std::uint32_t a, std::uint32_t b, std::uint32_t& d,
                                                  std::uint32_t e, std::uint32_t f, std::uint32_t g,
                                                  std::uint32_t& h, std::uint32_t kw, std::uint32_t& bc) {
    const std::uint32_t ab = a ^ b;
    std::uint32_t t = h + kw;
    t = addByLea(t, e & f);
    t = addByLea(t, ~e & g);
    t = addByLea(t, bigSigma1(e));
    d = addByLea(d, t);
    t = addByLea(t, b ^ (ab & bc));
    h = addByLea(t, bigSigma0(a));
    bc = ab;
}

// Four-lane rotations and the schedule's sigma functions.
inline __m128i rotr4(__m128i x, int n) { return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n)); }
inline __m128i smallSigma0x4(__m128i x) {
    return _mm_xor_si128(_mm_xor_si128(rotr4(x, 7), rotr4(x, 18)), _mm_srli_epi32(x, 3));
}

// sigma1 of two words at once: each word doubled into a 64-bit lane, where
// a 64-bit shift by n leaves the word rotated by n in the low half. `dup`
// holds the two words as (u, u, v, v); the shuffle `place` then moves
// sigma1(u) and sigma1(v) from lanes 0 and 2 to where the caller wants them
// and zeroes the other lanes.
inline __m128i smallSigma1Pair(__m128i dup, __m128i place) {
    const __m128i s = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(dup, 17), _mm_srli_epi64(dup, 19)),
                                    _mm_srli_epi32(dup, 10));
    return _mm_shuffle_epi8(s, place);
}

// The next four schedule words from the previous sixteen (x0 oldest, lane 0
// first).
inline __m128i nextWords(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    // Bytes 0-3 and 8-11 to lanes 0 and 1, or to lanes 2 and 3; -128 zeroes.
    const __m128i toLow = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m128i toHigh = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, 0, 1, 2, 3, 8, 9, 10, 11);
    __m128i w = _mm_add_epi32(_mm_add_epi32(x0, smallSigma0x4(_mm_alignr_epi8(x1, x0, 4))),
                              _mm_alignr_epi8(x3, x2, 4));
    // sigma1 of the two newest words into lanes 0 and 1, then of the two
    // words just completed into lanes 2 and 3.
    w = _mm_add_epi32(w, smallSigma1Pair(_mm_shuffle_epi32(x3, 0xFA), toLow));
    return _mm_add_epi32(w, smallSigma1Pair(_mm_shuffle_epi32(w, 0x50), toHigh));
}

inline __m128i constants(int group) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
}

// One compression from a keyed start of the padded block whose first eight
// words are m; `out` gets the new chaining state.
void compressPadded(const KeyedStart& k, const std::uint32_t m[8], std::uint32_t out[8]) {
    // The schedule words, round constants added, are stored through `kw` and
    // read back through `kwRead`, a copy the compiler cannot see through:
    // the rounds then take them from memory as operands of their additions
    // (the compiler would otherwise extract each from its vector, two
    // operations instead of none), and each group of four is computed
    // between the rounds that come before it rather than all up front.
    alignas(16) std::uint32_t kw[64];
    const std::uint32_t* kwRead = kw;
    __asm__("" : "+r"(kwRead));

    __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4));
    __m128i x2 = _mm_set_epi32(0, 0, 0, static_cast<int>(kPadWord));
    __m128i x3 = _mm_set_epi32(static_cast<int>(kLengthWord), 0, 0, 0);
    _mm_store_si128(reinterpret_cast<__m128i*>(kw), _mm_add_epi32(x0, constants(0)));
    _mm_store_si128(reinterpret_cast<__m128i*>(kw + 4), _mm_add_epi32(x1, constants(1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(kw + 8), _mm_add_epi32(x2, constants(2)));
    _mm_store_si128(reinterpret_cast<__m128i*>(kw + 12), _mm_add_epi32(x3, constants(3)));
    // The next group of four schedule words, stored for the rounds.
    auto scheduleGroup = [&](int group) {
        const __m128i next = nextWords(x0, x1, x2, x3);
        _mm_store_si128(reinterpret_cast<__m128i*>(kw + 4 * group), _mm_add_epi32(next, constants(group)));
        x0 = x1;
        x1 = x2;
        x2 = x3;
        x3 = next;
    };

    std::uint32_t a = k.state[0], b = k.state[1], c = k.state[2], d = k.state[3];
    std::uint32_t e = k.state[4], f = k.state[5], g = k.state[6], h = k.state[7];
    std::uint32_t bc = k.bc;
    h = m[0] + k.round0A;
    d = m[0] + k.round0E;
    scheduleGroup(4);
    round(h, a, c, d, e, f, g, kwRead[1], bc);
    round(g, h, b, c, d, e, f, kwRead[2], bc);
    round(f, g, a, b, c, d, e, kwRead[3], bc);
    scheduleGroup(5);
    round(e, f, h, a, b, c, d, kwRead[4], bc);
    round(d, e, g, h, a, b, c, kwRead[5], bc);
    round(c, d, f, g, h, a, b, kwRead[6], bc);
    round(b, c, e, f, g, h, a, kwRead[7], bc);
#pragma GCC unroll 7
    for (int i = 8; i < 64; i += 8) {
        if (i / 4 + 4 < 16) scheduleGroup(i / 4 + 4);
        round(a, b, d, e, f, g, h, kwRead[i], bc);
        round(h, a, c, d, e, f, g, kwRead[i + 1], bc);
        round(g, h, b, c, d, e, f, kwRead[i + 2], bc);
        round(f, g, a, b, c, d, e, kwRead[i + 3], bc);
        if (i / 4 + 5 < 16) scheduleGroup(i / 4 + 5);
        round(e, f, h, a, b, c, d, kwRead[i + 4], bc);
        round(d, e, g, h, a, b, c, kwRead[i + 5], bc);
        round(c, d, f, g, h, a, b, kwRead[i + 6], bc);
        round(b, c, e, f, g, h, a, kwRead[i + 7], bc);
    }
    addToStart(k, a, b, c, d, e, f, g, h, out);
}

void pbkdf2RoundsBmi2(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                      std::uint32_t t[8], std::uint64_t rounds) {
    pbkdf2Loop(compressPadded, inner, outer, u, t, rounds);
}

// General blocks are few (the HMAC keys and the first block of each key
// block): the portable compression serves them.
void compressBlocks(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    portableEngine().compress(state, data, blocks);
}

}  // namespace

// A constant table: nothing of this file runs before sha256_x86_cpu.cpp has
// found the instructions.
const Engine kX86Bmi2Table = {"x86-bmi2", compressBlocks, pbkdf2RoundsBmi2};

}  // namespace sha256
