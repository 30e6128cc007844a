// The stored form recomputed by an independent PBKDF2-HMAC-SHA256 (OpenSSL).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "storedPassword.h"

namespace {

TEST(OpenSslCrossCheck, StoredFormsVerifyWithAnIndependentPbkdf2) {
    struct Row {
        std::string password;
        std::uint32_t iterations;
    };
    // Around the HMAC key's block of 64 bytes: a key of 64 is used as it is,
    // a longer one is digested first (128 bytes: two blocks in one call).
    const Row rows[] = {{"1234", 1},
                        {"", 2},
                        {"new pass", 1000},
                        {std::string(63, 'a'), 2},
                        {std::string(64, 'k'), 2},
                        {std::string(65, 'm'), 2},
                        {std::string(100, 'p'), 4096},
                        {std::string(128, 'x'), 3},
                        {"1234", 600000}};
    for (const Row& r : rows) {
        std::string salt = "sixteen byte slt";
        std::string stored = r.iterations == 600000 ? storedPassword::make(r.password)
                                                    : storedPassword::make(r.password, salt, r.iterations);
        storedPassword::Parts parts;
        ASSERT_TRUE(storedPassword::parse(stored, parts));
        unsigned char key[32];
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(r.password.data(), static_cast<int>(r.password.size()),
                                    reinterpret_cast<const unsigned char*>(parts.salt.data()),
                                    static_cast<int>(parts.salt.size()), static_cast<int>(parts.iterations),
                                    EVP_sha256(), sizeof key, key),
                  1);
        EXPECT_EQ(parts.key, std::string(reinterpret_cast<char*>(key), sizeof key))
            << "password '" << r.password.substr(0, 12) << "' of " << r.password.size() << " bytes, " << r.iterations
            << " iterations";
    }
}

}  // namespace
