// The stored password form: its exact text, what parses as one, and checking
// a typed password against it.
#include <gtest/gtest.h>

#include "storedPassword.h"

namespace {

// The salt inside kExample: the byte values 0 to 15. Its first byte is NUL, so it is built by
// appending; a plain C string literal would convert to an empty string.
std::string bytes0to15() {
    std::string salt;
    for (int i = 0; i < 16; ++i) salt += static_cast<char>(i);
    return salt;
}

// The count 1000, then the salt and the key in base64 without padding. The 16 salt bytes take 22
// characters; the 32 key bytes take 43, forty for ten groups of three bytes and three for the last
// two bytes.
const char kExample[] = "$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODw$IkDqKiJ1SjxGEDVu+OTXrPJa8qw9LRGGbel6i3gSxSw";

// Passing the salt and count in makes the result repeatable, so the whole text can be compared.
TEST(StoredForm, KnownTextForCountSaltAndPassword) {
    EXPECT_EQ(storedPassword::make("1234", bytes0to15(), 1000), kExample);
}

TEST(StoredForm, VerifiesOnlyTheRightPassword) {
    struct Row {
        const char* typed;
        bool accepted;
    };
    // The refused rows are near misses: a changed last digit, nothing typed, a trailing space (so
    // typed text is not trimmed) and a mere prefix.
    const Row rows[] = {{"1234", true}, {"1235", false}, {"", false}, {"1234 ", false}, {"123", false}};
    for (const Row& r : rows) {
        EXPECT_EQ(storedPassword::verify(kExample, r.typed), r.accepted) << "typed '" << r.typed << "'";
    }
}

// A key that differs from the stored one in any single byte, by its lowest or
// its highest bit, is refused: the comparison covers every byte.
TEST(StoredForm, RefusesAKeyChangedInAnyOneByte) {
    storedPassword::Parts parts;
    ASSERT_TRUE(storedPassword::parse(kExample, parts));
    ASSERT_EQ(parts.key.size(), storedPassword::kKeyBytes);
    // The unchanged form has to verify first; otherwise the refusals below would prove nothing
    // about the key bytes.
    ASSERT_TRUE(storedPassword::verify(kExample, "1234"));
    for (std::size_t at = 0; at < parts.key.size(); ++at) {
        for (unsigned char bit : {0x01, 0x80}) {
            std::string key = parts.key;
            key[at] = static_cast<char>(key[at] ^ bit);
            // Count and salt stay as they were, so a refusal can only come from the key. Two masks
            // on each of 32 bytes give 64 changed forms.
            const std::string changed = "$pbkdf2-sha256$i=1000$" + storedPassword::base64Encode(parts.salt) + "$" +
                                        storedPassword::base64Encode(key);
            EXPECT_FALSE(storedPassword::verify(changed, "1234")) << "key byte " << at << ", bit mask " << int(bit);
        }
    }
}

TEST(StoredForm, FreshFormsUseTheFullCountAndARandomSalt) {
    std::string a = storedPassword::make("secret");
    std::string b = storedPassword::make("secret");
    storedPassword::Parts parts;
    ASSERT_TRUE(storedPassword::parse(a, parts));
    EXPECT_EQ(parts.iterations, 600000u);
    EXPECT_EQ(parts.salt.size(), 16u);
    EXPECT_EQ(parts.key.size(), 32u);
    // The password and count are the same in both, so only the salts can make the two texts
    // differ.
    EXPECT_NE(a, b) << "two salts drawn alike";
    EXPECT_EQ(a.find_first_of(" \t\r\n\v\f"), std::string::npos);
    EXPECT_TRUE(storedPassword::verify(a, "secret"));
    EXPECT_TRUE(storedPassword::verify(b, "secret"));
}

TEST(StoredForm, WhatParsesAsAStoredForm) {
    const std::string salt = "AAECAwQFBgcICQoLDA0ODw";
    const std::string key = "IkDqKiJ1SjxGEDVu+OTXrPJa8qw9LRGGbel6i3gSxSw";
    struct Row {
        const char* name;
        std::string text;
        bool stored;
    };
    // Nearly every row changes one part of a valid form. The "non-canonical" salt ends in x
    // instead of w: 22 characters carry 132 bits for 128 bits of salt, and x (49, binary 110001)
    // sets one of the four spare bits that w (48, binary 110000) leaves zero. The length rows pin
    // the minimums at 8 salt bytes and 16 key bytes.
    const Row rows[] = {
        {"example", kExample, true},
        {"count 1", "$pbkdf2-sha256$i=1$" + salt + "$" + key, true},
        {"count 10 million", "$pbkdf2-sha256$i=10000000$" + salt + "$" + key, true},
        {"count 0", "$pbkdf2-sha256$i=0$" + salt + "$" + key, false},
        {"count above 10 million", "$pbkdf2-sha256$i=10000001$" + salt + "$" + key, false},
        {"leading zero", "$pbkdf2-sha256$i=01000$" + salt + "$" + key, false},
        {"count not digits", "$pbkdf2-sha256$i=1e3$" + salt + "$" + key, false},
        {"other digest", "$pbkdf2-sha512$i=1000$" + salt + "$" + key, false},
        {"padding", "$pbkdf2-sha256$i=1000$" + salt + "==$" + key, false},
        {"non-canonical last bits", "$pbkdf2-sha256$i=1000$AAECAwQFBgcICQoLDA0ODx$" + key, false},
        {"url alphabet", "$pbkdf2-sha256$i=1000$" + salt + "$" + "IkDqKiJ1SjxGEDVu-OTXrPJa8qw9LRGGbel6i3gSxSw", false},
        {"empty salt", "$pbkdf2-sha256$i=1000$$" + key, false},
        {"empty key", "$pbkdf2-sha256$i=1000$" + salt + "$", false},
        {"salt of 7 bytes", "$pbkdf2-sha256$i=1000$AAECAwQFBg$" + key, false},
        {"salt of 8 bytes", "$pbkdf2-sha256$i=1000$AAECAwQFBgc$" + key, true},
        {"key of 15 bytes", "$pbkdf2-sha256$i=1000$" + salt + "$IkDqKiJ1SjxGEDVu+OTX", false},
        {"key of 16 bytes", "$pbkdf2-sha256$i=1000$" + salt + "$IkDqKiJ1SjxGEDVu+OTXrA", true},
        {"key of 1 byte", "$pbkdf2-sha256$i=1$" + salt + "$Ig", false},
        {"extra part", std::string(kExample) + "$x", false},
        {"bare password", "1234", false},
        {"empty", "", false},
    };
    for (const Row& r : rows) {
        storedPassword::Parts parts;
        EXPECT_EQ(storedPassword::parse(r.text, parts), r.stored) << "row " << r.name;
        // Text that does not parse must also be refused by verify(), even with the password that
        // fits kExample.
        if (!r.stored) {
            EXPECT_FALSE(storedPassword::verify(r.text, "1234")) << "row " << r.name;
        }
    }
}

TEST(Base64, RoundTripsEveryLengthWithoutPadding) {
    std::string bytes;
    for (int length = 0; length < 40; ++length) {
        std::string text = storedPassword::base64Encode(bytes);
        EXPECT_EQ(text.find('='), std::string::npos);
        std::string back;
        ASSERT_TRUE(storedPassword::base64Decode(text, back)) << "length " << length;
        EXPECT_EQ(back, bytes) << "length " << length;
        // Appended after the checks, so the first round tests empty input and the last 39 bytes.
        // The values pass 127 at length 4 (159), which covers bytes with the high bit set.
        bytes += static_cast<char>(length * 37 + 11);
    }
    std::string out;
    // One character carries only 6 bits, too few for a byte.
    EXPECT_FALSE(storedPassword::base64Decode("A", out));
    EXPECT_FALSE(storedPassword::base64Decode("AB=C", out));
}

}  // namespace
