// The stored form atm_admin writes, recomputed by an independent
// PBKDF2-HMAC-SHA256 (OpenSSL) from the password as typed.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "childRun.h"
#include "folder.h"
#include "storedPassword.h"

namespace {

TEST(AdminOpenSsl, TheStoredFormOfOpenVerifiesWithAnIndependentPbkdf2) {
    ScratchFolder folder;
    // CR LF line ends from a pipe: the CR is not part of the password.
    const ChildResult r = runCommand({ATM_ADMIN_PROGRAM, "open", "555555", "1"}, folder.path(),
                                     "Pa ss 9\r\nPa ss 9\r\n", {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    storedPassword::Parts parts;
    ASSERT_TRUE(storedPassword::parse(splitAccountFile(folder.read("555555.txt")).password, parts));
    EXPECT_EQ(parts.iterations, 600000u);
    EXPECT_EQ(parts.salt.size(), 16u);
    const std::string password = "Pa ss 9";
    unsigned char key[32];
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(parts.salt.data()),
                                static_cast<int>(parts.salt.size()), static_cast<int>(parts.iterations), EVP_sha256(),
                                sizeof key, key),
              1);
    EXPECT_EQ(parts.key, std::string(reinterpret_cast<char*>(key), sizeof key));
}

}  // namespace
