// Known answers for SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256, run on every
// SHA-256 engine this machine has, with inputs also fed in pieces; and the
// choice of the engine, its self-test and its fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine.h"
#include "pbkdf2.h"

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string digestOf(const sha256::Engine& engine, const std::string& input, std::size_t pieceSize) {
    sha256::Hasher h(engine);
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        h.update(input.data() + at, std::min(pieceSize, input.size() - at));
    }
    unsigned char out[32];
    h.finish(out);
    return hex(std::string(reinterpret_cast<char*>(out), 32));
}

struct ShaCase {
    const char* name;
    std::string input;
    const char* digest;
};

const std::vector<ShaCase>& shaCases() {
    static const std::vector<ShaCase> cases = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"56 bytes two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"112 bytes",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"55 a", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 a", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63 a", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64 a", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    return cases;
}

TEST(EachEngine, Sha256KnownAnswersWholeAndInPieces) {
    for (const sha256::Engine* engine : sha256::machineEngines()) {
        for (const ShaCase& c : shaCases()) {
            for (std::size_t piece : {std::size_t(1000000), std::size_t(1), std::size_t(3), std::size_t(55),
                                      std::size_t(63), std::size_t(64), std::size_t(65), std::size_t(127)}) {
                if (piece == 1 && c.input.size() > 5000) continue;
                EXPECT_EQ(digestOf(*engine, c.input, piece), c.digest)
                    << "engine " << engine->name << ", row " << c.name << ", pieces of " << piece;
            }
        }
    }
}

TEST(EachEngine, HmacSha256Rfc4231Cases) {
    std::string key4;
    for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
    struct Case {
        int number;
        std::string key, data;
        const char* mac;
    };
    const Case cases[] = {
        {1, std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {2, "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {3, std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {4, key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {5, std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {6, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {7, std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const sha256::Engine* engine : sha256::machineEngines()) {
        for (const Case& c : cases) {
            std::string mac = hex(pbkdf2::hmacSha256With(*engine, c.key, c.data));
            std::string expected = c.mac;
            EXPECT_EQ(mac.substr(0, expected.size()), expected) << "engine " << engine->name << ", case " << c.number;
        }
    }
}

TEST(EachEngine, Pbkdf2KnownAnswers) {
    struct Case {
        std::string password, salt;
        std::uint32_t count;
        std::size_t length;
        const char* key;
    };
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e"
         "30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1"
         "d078478f62b397f33c8d"},
        {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
    };
    for (const sha256::Engine* engine : sha256::machineEngines()) {
        for (const Case& c : cases) {
            EXPECT_EQ(hex(pbkdf2::deriveKeyWith(*engine, c.password, c.salt, c.count, c.length)), c.key)
                << "engine " << engine->name << ", password " << c.password << ", c = " << c.count;
        }
    }
}

// A reference of the test's own, apart from every engine (the portable one
// included), written as FIPS 180-4 gives it: one compression of a 64-byte
// block, word by word.
void referenceCompress(std::uint32_t state[8], const unsigned char block[64]) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
               std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
    }
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[t] + w[t];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::uint32_t last[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state[i] += last[i];
}

// The reference's PBKDF2 loop: u = HMAC(u) from the keyed states (u as the
// one block after the key block: 32 bytes, then the padding and the length of
// 96 bytes), t ^= u.
void referenceRounds(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                     std::uint32_t t[8], std::uint64_t rounds) {
    const auto hashOf = [](const std::uint32_t start[8], const std::uint32_t value[8], std::uint32_t out[8]) {
        unsigned char block[64] = {};
        for (int i = 0; i < 8; ++i) {
            for (int byte = 0; byte < 4; ++byte) block[4 * i + byte] = static_cast<unsigned char>(value[i] >> (24 - 8 * byte));
        }
        block[32] = 0x80;
        block[62] = (96 * 8) >> 8;
        block[63] = (96 * 8) & 0xff;
        for (int i = 0; i < 8; ++i) out[i] = start[i];
        referenceCompress(out, block);
    };
    for (; rounds > 0; --rounds) {
        std::uint32_t h[8];
        hashOf(inner, u, h);
        hashOf(outer, h, u);
        for (int i = 0; i < 8; ++i) t[i] ^= u[i];
    }
}

// The two-compression loop of every engine (the portable one too, which is
// the only one where the processor's SHA instructions are hidden) against
// the reference, from the same keyed states and values, for round counts
// around the edges. The reference itself first meets a known answer.
TEST(EachEngine, Pbkdf2RoundsAgreeWithAnIndependentReference) {
    std::uint32_t abc[8];
    sha256::initState(abc);
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[63] = 24;
    referenceCompress(abc, block);
    unsigned char digest[32];
    sha256::stateToBytes(abc, digest);
    ASSERT_EQ(hex(std::string(reinterpret_cast<char*>(digest), 32)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")
        << "the reference itself is wrong";

    std::uint32_t inner[8], outer[8], start[8];
    for (std::uint32_t i = 0; i < 8; ++i) {
        inner[i] = 0x9e3779b9u * (i + 1);
        outer[i] = 0x7f4a7c15u ^ (i << 20);
        start[i] = 0x01234567u + 0x11111111u * i;
    }
    for (const sha256::Engine* engine : sha256::machineEngines()) {
        for (std::uint64_t rounds : {0, 1, 2, 3, 17}) {
            std::uint32_t u[8], t[8], uWant[8], tWant[8];
            for (int i = 0; i < 8; ++i) u[i] = uWant[i] = start[i], t[i] = tWant[i] = ~start[i];
            engine->pbkdf2Rounds(inner, outer, u, t, rounds);
            referenceRounds(inner, outer, uWant, tWant, rounds);
            EXPECT_TRUE(std::equal(u, u + 8, uWant) && std::equal(t, t + 8, tWant))
                << "engine " << engine->name << ", " << rounds << " rounds";
        }
    }
}

// Engines that go wrong in one place, for the choice to refuse.
void flippedCompress(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    sha256::portableEngine().compress(state, data, blocks);
    state[3] ^= 0x100;
}

void flippedRounds(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                   std::uint32_t t[8], std::uint64_t rounds) {
    sha256::portableEngine().pbkdf2Rounds(inner, outer, u, t, rounds);
    t[7] ^= 1;
}

void oneRoundShort(const std::uint32_t inner[8], const std::uint32_t outer[8], std::uint32_t u[8],
                   std::uint32_t t[8], std::uint64_t rounds) {
    sha256::portableEngine().pbkdf2Rounds(inner, outer, u, t, rounds - 1);
}

// A multi-block path that stops after the first block: single blocks (HMAC
// keys, PBKDF2's loop) stay right, long texts go wrong.
void firstBlockOnly(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
    sha256::portableEngine().compress(state, data, blocks < 1 ? blocks : 1);
}

TEST(EngineChoice, TakesTheFirstAllowedEngineThatPassesItsSelfTest) {
    const sha256::Engine& portable = sha256::portableEngine();
    const sha256::Engine good = {"good", portable.compress, portable.pbkdf2Rounds};
    const sha256::Engine badCompress = {"bad compress", flippedCompress, portable.pbkdf2Rounds};
    const sha256::Engine badRounds = {"bad rounds", portable.compress, flippedRounds};
    const sha256::Engine shortRounds = {"short rounds", portable.compress, oneRoundShort};
    const sha256::Engine firstBlock = {"first block only", firstBlockOnly, portable.pbkdf2Rounds};
    struct Row {
        const char* name;
        std::vector<const sha256::Engine*> candidates;
        std::vector<std::string> allowed;
        const char* chosen;
    };
    const Row rows[] = {
        {"a working engine first is taken", {&good, &portable}, {}, "good"},
        {"wrong compression falls to the next", {&badCompress, &good, &portable}, {}, "good"},
        {"wrong rounds fall to the portable engine", {&badRounds, &portable}, {}, "portable"},
        {"a round short falls to the portable engine", {&shortRounds, &portable}, {}, "portable"},
        {"a compression of the first block only falls to the next", {&firstBlock, &good}, {}, "good"},
        {"every candidate wrong", {&badCompress, &badRounds}, {}, "portable"},
        {"absent engines are skipped", {nullptr, &good, &portable}, {}, "good"},
        {"an engine not allowed is passed over", {&good, &portable}, {"portable"}, "portable"},
        {"allowed but wrong is still refused", {&badRounds, &good}, {"bad rounds"}, "portable"},
        {"allowed among several", {&badCompress, &good, &portable}, {"bad compress", "good"}, "good"},
        {"no candidates", {}, {}, "portable"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(sha256::chooseEngine(r.candidates, r.allowed).name, r.chosen) << "row " << r.name;
    }
}

TEST(EngineChoice, EveryEngineOfThisMachinePassesTheSelfTest) {
    for (const sha256::Engine* engine : sha256::machineEngines()) {
        EXPECT_TRUE(sha256::passesSelfTest(*engine)) << "engine " << engine->name;
    }
}

// The engine this processor should get: ATM_EXPECT_ENGINE when the harness
// knows (an emulated processor), else the flags of /proc/cpuinfo on x86
// Linux (SHA, SSSE3 and SSE4.1 for the SHA extensions, else AVX, BMI1 and
// BMI2 for the x86-bmi2 engine). Empty when unknown.
std::string expectedEngine() {
    if (const char* named = std::getenv("ATM_EXPECT_ENGINE")) return named;
    const std::string processor = ATM_TEST_PROCESSOR;
    if (processor != "x86_64" && processor != "AMD64" && processor != "amd64") return "";
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        line += ' ';
        const bool sha = line.find(" sha_ni ") != std::string::npos && line.find(" ssse3 ") != std::string::npos &&
                         line.find(" sse4_1 ") != std::string::npos;
        const bool bmi2 = line.find(" avx ") != std::string::npos && line.find(" bmi1 ") != std::string::npos &&
                          line.find(" bmi2 ") != std::string::npos;
        return sha ? "x86-sha" : bmi2 ? "x86-bmi2" : "portable";
    }
    return "";
}

TEST(EngineChoice, ThisProcessorGetsItsFastestEngine) {
    const std::string expected = expectedEngine();
    if (expected.empty()) GTEST_SKIP() << "nothing tells what this processor has";
    EXPECT_EQ(sha256::engineName(), expected);
    EXPECT_EQ(sha256::machineEngines().front()->name, expected);
}

TEST(EngineChoice, RestrictingAfterTheChoiceChangesNothing) {
    const std::string before = sha256::engineName();
    EXPECT_FALSE(sha256::restrictEngines({"portable"}));
    EXPECT_EQ(sha256::engineName(), before);
}

}  // namespace
