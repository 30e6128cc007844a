// HMAC and PBKDF2 built on the SHA-256 engines. The keyed inner and outer
// states are computed once per password; every PBKDF2 round after the first
// then runs on the engine's pre-padded two-compression loop.
#include "pbkdf2.h"

#include <cstring>

#include "engine.h"

namespace pbkdf2 {
namespace {

// The chaining states after absorbing key^ipad and key^opad.
struct KeyedStates {
    std::uint32_t inner[8];
    std::uint32_t outer[8];
};

// A key of up to 64 bytes is used as it stands and zero-filled to a block; a longer one is
// replaced by its digest. A 65-byte key thus becomes 32 digest bytes followed by 32 zeros.
KeyedStates keyStates(const sha256::Engine& engine, const std::string& key) {
    unsigned char block[sha256::kBlockSize] = {0};
    if (key.size() > sha256::kBlockSize) {
        sha256::Hasher h(engine);
        h.update(key.data(), key.size());
        h.finish(block);
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    KeyedStates ks;
    unsigned char pad[sha256::kBlockSize];
    for (std::size_t i = 0; i < sha256::kBlockSize; ++i) pad[i] = block[i] ^ 0x36;
    // compress updates the state in place, so each pad needs its own fresh H(0).
    sha256::initState(ks.inner);
    engine.compress(ks.inner, pad, 1);
    for (std::size_t i = 0; i < sha256::kBlockSize; ++i) pad[i] = block[i] ^ 0x5c;
    sha256::initState(ks.outer);
    engine.compress(ks.outer, pad, 1);
    return ks;
}

// HMAC of the concatenation of `first` and `second` under prepared states.
void hmac(const sha256::Engine& engine, const KeyedStates& ks, const void* first, std::size_t firstLen,
          const void* second, std::size_t secondLen, unsigned char out[sha256::kDigestSize]) {
    unsigned char innerDigest[sha256::kDigestSize];
    // Starting the count at 64 makes finish() include the key block in the padded length: the
    // outer hash covers 64 + 32 = 96 bytes, so it ends with 768 bits, the same length the
    // pre-padded PBKDF2 loop uses.
    sha256::Hasher inner(engine, ks.inner, sha256::kBlockSize);
    inner.update(first, firstLen);
    inner.update(second, secondLen);
    inner.finish(innerDigest);
    sha256::Hasher outer(engine, ks.outer, sha256::kBlockSize);
    outer.update(innerDigest, sizeof innerDigest);
    outer.finish(out);
}

void bytesToWords(const unsigned char* bytes, std::uint32_t words[8]) {
    for (int i = 0; i < 8; ++i) words[i] = sha256::loadBe32(bytes + 4 * i);
}

}  // namespace

std::string hmacSha256With(const sha256::Engine& engine, const std::string& key, const std::string& data) {
    unsigned char mac[sha256::kDigestSize];
    // The null second part is never read, as update() returns at once on length 0.
    hmac(engine, keyStates(engine, key), data.data(), data.size(), nullptr, 0, mac);
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

std::string deriveKeyWith(const sha256::Engine& engine, const std::string& password, const std::string& salt,
                          std::uint32_t iterations, std::size_t keyLength) {
    const KeyedStates ks = keyStates(engine, password);
    std::string result;
    // Whole 32-byte blocks are appended, so the last one can overshoot keyLength by up to 31 bytes
    // before the cut.
    result.reserve(keyLength + sha256::kDigestSize);
    // Blocks count from 1, and the index is hashed after the salt in big-endian order. A keyLength
    // of 40 takes two blocks, 64 bytes, cut to 40; a keyLength of 0 takes none.
    for (std::uint32_t blockIndex = 1; result.size() < keyLength; ++blockIndex) {
        const unsigned char index[4] = {static_cast<unsigned char>(blockIndex >> 24),
                                        static_cast<unsigned char>(blockIndex >> 16),
                                        static_cast<unsigned char>(blockIndex >> 8),
                                        static_cast<unsigned char>(blockIndex)};
        unsigned char first[sha256::kDigestSize];
        hmac(engine, ks, salt.data(), salt.size(), index, sizeof index, first);
        std::uint32_t u[8], t[8];
        bytesToWords(first, u);
        // The first HMAC is both the running value u and the start of the XOR sum t.
        std::memcpy(t, u, sizeof t);
        // That HMAC was iteration 1, so 600000 iterations leave 599999 rounds here. The test also
        // keeps a count of 0 from wrapping around in the subtraction; it gives the same key as 1.
        if (iterations > 1) engine.pbkdf2Rounds(ks.inner, ks.outer, u, t, iterations - 1);
        unsigned char block[sha256::kDigestSize];
        sha256::stateToBytes(t, block);
        result.append(reinterpret_cast<const char*>(block), sizeof block);
    }
    result.resize(keyLength);
    return result;
}

std::string deriveKey(const std::string& password, const std::string& salt, std::uint32_t iterations,
                      std::size_t keyLength) {
    return deriveKeyWith(sha256::engine(), password, salt, iterations, keyLength);
}

}  // namespace pbkdf2
