// SHA-256 on the ARMv8 SHA-2 instructions. Built with -march=armv8-a+crypto
// for this file only, on 64-bit ARM targets; the engine is offered only when
// the operating system reports the SHA-2 instructions for this processor.
#include <arm_neon.h>

#include "engine.h"
#include "platform.h"

namespace sha256 {
namespace {

// The chaining state in two registers, A..D and E..H, lane 0 first.
struct State {
    uint32x4_t abcd;
    uint32x4_t efgh;
};

// The 64 rounds over message words m0..m3 (four words each, lane 0 first),
// followed by the feed-forward of the starting state. Each group of four
// rounds first extends the schedule by the words of the group four ahead.
inline __attribute__((always_inline)) void rounds(State& st, uint32x4_t m0, uint32x4_t m1, uint32x4_t m2,
                                                   uint32x4_t m3) {
    const State start = st;
    uint32x4_t m[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        const uint32x4_t wk = vaddq_u32(m[g & 3], vld1q_u32(kRoundConstants + 4 * g));
        if (g < 12) {
            m[g & 3] = vsha256su1q_u32(vsha256su0q_u32(m[g & 3], m[(g + 1) & 3]), m[(g + 2) & 3], m[(g + 3) & 3]);
        }
        const uint32x4_t abcd = st.abcd;
        st.abcd = vsha256hq_u32(st.abcd, st.efgh, wk);
        st.efgh = vsha256h2q_u32(st.efgh, abcd, wk);
    }
    st.abcd = vaddq_u32(st.abcd, start.abcd);
    st.efgh = vaddq_u32(st.efgh, start.efgh);
}

void compressArm64(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    State st = {vld1q_u32(state), vld1q_u32(state + 4)};
    for (; blocks > 0; --blocks, data += kBlockSize) {
        std::uint32_t words[16];
        for (int i = 0; i < 16; ++i) words[i] = loadBe32(data + 4 * i);
        rounds(st, vld1q_u32(words), vld1q_u32(words + 4), vld1q_u32(words + 8), vld1q_u32(words + 12));
    }
    vst1q_u32(state, st.abcd);
    vst1q_u32(state + 4, st.efgh);
}

void pbkdf2RoundsArm64(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                       std::uint32_t t[8], std::uint64_t count) {
    // Padding of a 32-byte message after one key block: 0x80, zeros, and the
    // length 96 bytes = 768 bits in the last word.
    static const std::uint32_t kPadding[8] = {0x80000000u, 0, 0, 0, 0, 0, 0, 768};
    const uint32x4_t pad0 = vld1q_u32(kPadding);
    const uint32x4_t pad1 = vld1q_u32(kPadding + 4);
    const State innerStart = {vld1q_u32(inner), vld1q_u32(inner + 4)};
    const State outerStart = {vld1q_u32(outer), vld1q_u32(outer + 4)};
    uint32x4_t u0 = vld1q_u32(u), u1 = vld1q_u32(u + 4);
    uint32x4_t t0 = vld1q_u32(t), t1 = vld1q_u32(t + 4);
    for (; count > 0; --count) {
        State st = innerStart;
        rounds(st, u0, u1, pad0, pad1);
        const uint32x4_t h0 = st.abcd, h1 = st.efgh;
        st = outerStart;
        rounds(st, h0, h1, pad0, pad1);
        u0 = st.abcd;
        u1 = st.efgh;
        t0 = veorq_u32(t0, u0);
        t1 = veorq_u32(t1, u1);
    }
    vst1q_u32(u, u0);
    vst1q_u32(u + 4, u1);
    vst1q_u32(t, t0);
    vst1q_u32(t + 4, t1);
}

}  // namespace

const Engine* arm64Sha2Engine() {
    static const Engine kArm64 = {"arm64-sha2", compressArm64, pbkdf2RoundsArm64};
    static const bool supported = platform::cpuHasArm64Sha2();
    return supported ? &kArm64 : nullptr;
}

}  // namespace sha256
