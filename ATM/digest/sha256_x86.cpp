// SHA-256 on the x86 SHA extensions (SHA-NI). Built with -msha -mssse3
// -msse4.1 for this file only; the engine is offered only after cpuid (in
// sha256_x86_cpu.cpp, built without these flags) confirms that the processor
// has SHA, SSSE3 and SSE4.1.
#include <immintrin.h>

#include "engine.h"

namespace sha256 {
namespace {

// The chaining state lives in two registers in the order the instructions
// want: ABEF and CDGH (most significant lane first).
struct State {
    __m128i abef;
    __m128i cdgh;
};

inline State load(const std::uint32_t s[8]) {
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    return State{_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

// Turns the state back into words A..D and E..H, lane 0 first: the order in
// which a digest feeds the next block as its first eight message words.
inline void toWords(const State& st, __m128i& abcd, __m128i& efgh) {
    __m128i feba = _mm_shuffle_epi32(st.abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(st.cdgh, 0xB1);
    abcd = _mm_blend_epi16(feba, dchg, 0xF0);
    efgh = _mm_alignr_epi8(dchg, feba, 8);
}

inline __m128i roundConstants(int group) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
}

// The 64 rounds over message words m[0..3] (four words each, lane 0 first),
// followed by the feed-forward of the starting state.
inline __attribute__((always_inline)) void rounds(State& st, __m128i m0, __m128i m1, __m128i m2,
                                                   __m128i m3) {
    const State start = st;
    __m128i m[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        __m128i msg = _mm_add_epi32(m[g & 3], roundConstants(g));
        st.cdgh = _mm_sha256rnds2_epu32(st.cdgh, st.abef, msg);
        if (g >= 3 && g <= 14) {
            // Completes the schedule words of group g + 1.
            __m128i& next = m[(g + 1) & 3];
            next = _mm_add_epi32(next, _mm_alignr_epi8(m[g & 3], m[(g + 3) & 3], 4));
            next = _mm_sha256msg2_epu32(next, m[g & 3]);
        }
        msg = _mm_shuffle_epi32(msg, 0x0E);
        st.abef = _mm_sha256rnds2_epu32(st.abef, st.cdgh, msg);
        if (g >= 1 && g <= 12) {
            // Starts the schedule words of group g + 3.
            m[(g + 3) & 3] = _mm_sha256msg1_epu32(m[(g + 3) & 3], m[g & 3]);
        }
    }
    st.abef = _mm_add_epi32(st.abef, start.abef);
    st.cdgh = _mm_add_epi32(st.cdgh, start.cdgh);
}

void compressShaNi(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    State st = load(state);
    for (; blocks > 0; --blocks, data += kBlockSize) {
        std::uint32_t words[16];
        for (int i = 0; i < 16; ++i) words[i] = loadBe32(data + 4 * i);
        const __m128i* w = reinterpret_cast<const __m128i*>(words);
        rounds(st, _mm_loadu_si128(w), _mm_loadu_si128(w + 1), _mm_loadu_si128(w + 2), _mm_loadu_si128(w + 3));
    }
    __m128i abcd, efgh;
    toWords(st, abcd, efgh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), efgh);
}

void pbkdf2RoundsShaNi(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                       std::uint32_t t[8], std::uint64_t count) {
    // Padding of a 32-byte message after one key block: 0x80, zeros, and the
    // length 96 bytes = 768 bits in the last word.
    const __m128i pad0 = _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u));
    const __m128i pad1 = _mm_set_epi32(768, 0, 0, 0);
    const State innerStart = load(inner);
    const State outerStart = load(outer);
    __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
    __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 4));
    __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4));
    for (; count > 0; --count) {
        State st = innerStart;
        rounds(st, u0, u1, pad0, pad1);
        __m128i h0, h1;
        toWords(st, h0, h1);
        st = outerStart;
        rounds(st, h0, h1, pad0, pad1);
        toWords(st, u0, u1);
        t0 = _mm_xor_si128(t0, u0);
        t1 = _mm_xor_si128(t1, u1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), u0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 4), u1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t), t0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4), t1);
}

}  // namespace

// A constant table: nothing of this file runs before sha256_x86_cpu.cpp has
// found the instructions.
const Engine kX86ShaTable = {"x86-sha", compressShaNi, pbkdf2RoundsShaNi};

}  // namespace sha256
