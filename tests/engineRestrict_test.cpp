// The engine choice limited before the first digest of a process: this
// program restricts it to the portable engine before anything else runs.
#include <gtest/gtest.h>

#include "pbkdf2.h"
#include "sha256.h"

namespace {

bool g_restricted = false;

TEST(EngineRestriction, FirstUsePicksOnlyAnAllowedEngine) {
    EXPECT_TRUE(g_restricted);
    EXPECT_STREQ(sha256::engineName(), "portable");
}

TEST(EngineRestriction, TheRestrictedEngineDigests) {
    const std::string key = pbkdf2::deriveKey("password", "salt", 4096, 32);
    const std::string expected = "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a";
    std::string hex;
    for (unsigned char c : key) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    EXPECT_EQ(hex, expected);
    EXPECT_STREQ(sha256::engineName(), "portable");
}

TEST(EngineRestriction, IsRefusedOnceTheEngineIsChosen) {
    sha256::engineName();
    EXPECT_FALSE(sha256::restrictEngines({"x86-sha", "arm64-sha2"}));
    EXPECT_STREQ(sha256::engineName(), "portable");
}

}  // namespace

int main(int argc, char** argv) {
    g_restricted = sha256::restrictEngines({"portable"});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
