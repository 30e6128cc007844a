// Portable SHA-256: the block compression in plain C++ and the streaming
// wrapper that pads the message.
#include "paddedBlock.h"

#include <cstring>

namespace sha256 {

const std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {


// The schedule's sigma functions have their rotations nested (rotr(x, 7) ^
// rotr(x, 18) as rotr(rotr(x, 11) ^ x, 7)): one instruction fewer where
// rotations overwrite their operand; the rounds' keep them side by side,
// which is shorter in latency.
inline std::uint32_t smallSigma0(std::uint32_t x) { return rotr(rotr(x, 11) ^ x, 7) ^ (x >> 3); }
inline std::uint32_t smallSigma1(std::uint32_t x) { return rotr(rotr(x, 2) ^ x, 17) ^ (x >> 10); }

// One round. Instead of shifting all eight working variables, the caller
// renames them: only d and h change. `bc` holds b ^ c on entry and a ^ b on
// exit, the b ^ c of the next round, so that Maj costs three operations.
inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t& d, std::uint32_t e, std::uint32_t f,
                  std::uint32_t g, std::uint32_t& h, std::uint32_t kw, std::uint32_t& bc) {
    const std::uint32_t ab = a ^ b;
    const std::uint32_t t1 = h + bigSigma1(e) + (g ^ (e & (f ^ g))) + kw;
    const std::uint32_t t2 = bigSigma0(a) + (b ^ (ab & bc));
    bc = ab;
    d += t1;
    h = t1 + t2;
}

// Rounds `first` to 63 (first a multiple of 8) over the schedule kw, round
// constants added, with `bc` = b ^ c of round `first`.
inline void roundsFrom(int first, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                       std::uint32_t& e, std::uint32_t& f, std::uint32_t& g, std::uint32_t& h,
                       const std::uint32_t kw[64], std::uint32_t& bc) {
    for (int i = first; i < 64; i += 8) {
        round(a, b, d, e, f, g, h, kw[i], bc);
        round(h, a, c, d, e, f, g, kw[i + 1], bc);
        round(g, h, b, c, d, e, f, kw[i + 2], bc);
        round(f, g, a, b, c, d, e, kw[i + 3], bc);
        round(e, f, h, a, b, c, d, kw[i + 4], bc);
        round(d, e, g, h, a, b, c, kw[i + 5], bc);
        round(c, d, f, g, h, a, b, kw[i + 6], bc);
        round(b, c, e, f, g, h, a, kw[i + 7], bc);
    }
}

// One compression of a block given as sixteen message words.
void compressWords(std::uint32_t state[8], const std::uint32_t block[16]) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = block[i];
    for (int i = 16; i < 64; ++i) w[i] = w[i - 16] + smallSigma0(w[i - 15]) + w[i - 7] + smallSigma1(w[i - 2]);
    for (int i = 0; i < 64; ++i) w[i] += kRoundConstants[i];
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t bc = b ^ c;
    roundsFrom(0, a, b, c, d, e, f, g, h, w, bc);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void compressPortable(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += kBlockSize) {
        std::uint32_t block[16];
        for (int i = 0; i < 16; ++i) block[i] = loadBe32(data + 4 * i);
        compressWords(state, block);
    }
}

// The schedule word i from the sixteen before it.
inline std::uint32_t scheduleWord(const std::uint32_t w[64], int i) {
    return w[i - 16] + smallSigma0(w[i - 15]) + w[i - 7] + smallSigma1(w[i - 2]);
}

// Eight rounds from round i (a multiple of 8) over the message words w, the
// round constants added here.
inline void eightRounds(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                        std::uint32_t& e, std::uint32_t& f, std::uint32_t& g, std::uint32_t& h,
                        const std::uint32_t w[64], std::uint32_t& bc) {
    const std::uint32_t* k = kRoundConstants;
    round(a, b, d, e, f, g, h, w[i] + k[i], bc);
    round(h, a, c, d, e, f, g, w[i + 1] + k[i + 1], bc);
    round(g, h, b, c, d, e, f, w[i + 2] + k[i + 2], bc);
    round(f, g, a, b, c, d, e, w[i + 3] + k[i + 3], bc);
    round(e, f, h, a, b, c, d, w[i + 4] + k[i + 4], bc);
    round(d, e, g, h, a, b, c, w[i + 5] + k[i + 5], bc);
    round(c, d, f, g, h, a, b, w[i + 6] + k[i + 6], bc);
    round(b, c, e, f, g, h, a, w[i + 7] + k[i + 7], bc);
}

// One compression from a keyed start of the padded block whose first eight
// words are m; `out` gets the new chaining state. The schedule is computed
// eight words at a time, each group in program order just before the eight
// rounds that come two groups before its use: the processor, which runs
// instructions roughly in the order given, then overlaps it with the rounds
// instead of computing all of it before the first round can start.
inline void compressPadded(const KeyedStart& k, const std::uint32_t m[8], std::uint32_t out[8]) {
    std::uint32_t w[64];
    for (int i = 0; i < 8; ++i) w[i] = m[i];
    w[8] = kPadWord;
    for (int i = 9; i < 15; ++i) w[i] = 0;
    w[15] = kLengthWord;

    std::uint32_t a = k.state[0], b = k.state[1], c = k.state[2], d = k.state[3];
    std::uint32_t e = k.state[4], f = k.state[5], g = k.state[6], h = k.state[7];
    std::uint32_t bc = k.bc;
    // Round 0 lands its new a in h and its new e in d, as round() would.
    h = m[0] + k.round0A;
    d = m[0] + k.round0E;
    const std::uint32_t* kc = kRoundConstants;
    round(h, a, c, d, e, f, g, w[1] + kc[1], bc);
    round(g, h, b, c, d, e, f, w[2] + kc[2], bc);
    round(f, g, a, b, c, d, e, w[3] + kc[3], bc);
    round(e, f, h, a, b, c, d, w[4] + kc[4], bc);
    round(d, e, g, h, a, b, c, w[5] + kc[5], bc);
    round(c, d, f, g, h, a, b, w[6] + kc[6], bc);
    round(b, c, e, f, g, h, a, w[7] + kc[7], bc);

    // Words 16 to 31 with the zero padding words dropped and the others
    // folded in as constants.
    w[16] = w[0] + smallSigma0(w[1]);
    w[17] = w[1] + smallSigma0(w[2]) + smallSigma1(kLengthWord);
    w[18] = w[2] + smallSigma0(w[3]) + smallSigma1(w[16]);
    w[19] = w[3] + smallSigma0(w[4]) + smallSigma1(w[17]);
    w[20] = w[4] + smallSigma0(w[5]) + smallSigma1(w[18]);
    w[21] = w[5] + smallSigma0(w[6]) + smallSigma1(w[19]);
    w[22] = w[6] + smallSigma0(w[7]) + kLengthWord + smallSigma1(w[20]);
    w[23] = w[7] + smallSigma0(kPadWord) + w[16] + smallSigma1(w[21]);
    eightRounds(8, a, b, c, d, e, f, g, h, w, bc);
    w[24] = kPadWord + w[17] + smallSigma1(w[22]);
    w[25] = w[18] + smallSigma1(w[23]);
    w[26] = w[19] + smallSigma1(w[24]);
    w[27] = w[20] + smallSigma1(w[25]);
    w[28] = w[21] + smallSigma1(w[26]);
    w[29] = w[22] + smallSigma1(w[27]);
    w[30] = smallSigma0(kLengthWord) + w[23] + smallSigma1(w[28]);
    w[31] = kLengthWord + smallSigma0(w[16]) + w[24] + smallSigma1(w[29]);
    for (int i = 16; i < 64; i += 8) {
        if (i + 16 < 64) {
            for (int j = i + 16; j < i + 24; ++j) w[j] = scheduleWord(w, j);
        }
        eightRounds(i, a, b, c, d, e, f, g, h, w, bc);
    }
    addToStart(k, a, b, c, d, e, f, g, h, out);
}

void pbkdf2RoundsPortable(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                          std::uint32_t t[8], std::uint64_t rounds) {
    pbkdf2Loop(compressPadded, inner, outer, u, t, rounds);
}

}  // namespace

const Engine& portableEngine() {
    static const Engine kPortable = {"portable", compressPortable, pbkdf2RoundsPortable};
    return kPortable;
}

void initState(std::uint32_t state[8]) {
    static constexpr std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(state, kInit, sizeof kInit);
}

void stateToBytes(const std::uint32_t state[8], unsigned char out[kDigestSize]) {
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<unsigned char>(state[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(state[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(state[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(state[i]);
    }
}

Hasher::Hasher(const Engine& engine) : engine_(&engine), buffered_(0), totalBytes_(0) { initState(state_); }

Hasher::Hasher(const Engine& engine, const std::uint32_t state[8], std::uint64_t bytesSoFar)
    : engine_(&engine), buffered_(0), totalBytes_(bytesSoFar) {
    std::memcpy(state_, state, sizeof state_);
}

void Hasher::update(const void* data, std::size_t len) {
    if (len == 0) return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    totalBytes_ += len;
    if (buffered_ > 0) {
        std::size_t take = kBlockSize - buffered_;
        if (take > len) take = len;
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        len -= take;
        if (buffered_ < kBlockSize) return;
        engine_->compress(state_, buffer_, 1);
        buffered_ = 0;
    }
    std::size_t whole = len / kBlockSize;
    if (whole > 0) {
        engine_->compress(state_, p, whole);
        p += whole * kBlockSize;
        len -= whole * kBlockSize;
    }
    std::memcpy(buffer_, p, len);
    buffered_ = len;
}

void Hasher::finish(unsigned char out[kDigestSize]) {
    std::uint64_t bits = totalBytes_ * 8;
    unsigned char pad[2 * kBlockSize] = {0x80};
    std::size_t padLen = (buffered_ < 56 ? 56 : 120) - buffered_;
    for (int i = 0; i < 8; ++i) pad[padLen + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    update(pad, padLen + 8);
    stateToBytes(state_, out);
}

}  // namespace sha256
