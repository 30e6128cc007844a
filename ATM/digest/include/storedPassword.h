// The stored form of a password: "$pbkdf2-sha256$i=<count>$<salt>$<key>",
// PBKDF2-HMAC-SHA256 with the salt and key in unpadded standard base64 (the
// PHC string format). It is the only form in which a password is kept.
#pragma once

#include <cstdint>
#include <string>

namespace storedPassword {

// Iterations of every stored form this system makes: 600,000 (the build sets
// it; only fuzzing builds lower it, to keep each run short).
extern const std::uint32_t kIterations;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Counts accepted when reading a stored form.
constexpr std::uint32_t kMaxIterations = 10000000;
// The shortest salt and key a sound stored form has.
constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kMinKeyBytes = 16;

// The parts of a stored form.
struct Parts {
    std::uint32_t iterations = 0;
    std::string salt;
    std::string key;
};

// The stored form of `password` with `iterations` and `salt` as given.
std::string make(const std::string& password, const std::string& salt, std::uint32_t iterations);

// The stored form of `password` with a fresh random salt and kIterations.
std::string make(const std::string& password);

// Answers true and fills `parts` when `text` is exactly a stored form: a count
// from 1 to kMaxIterations without leading zeros, a salt of kMinSaltBytes to
// 64 bytes and a key of kMinKeyBytes to 64 bytes, in canonical unpadded
// base64.
bool parse(const std::string& text, Parts& parts);

// Whether a password line is a stored form (else it is a bare password).
bool isStoredForm(const std::string& line);

// Whether a password line starts like a stored form ("$pbkdf2"): such a line
// is either a sound stored form or no password at all, never a bare one.
bool looksStored(const std::string& line);

// The line itself when it is a stored form, else the stored form of the bare
// password it holds (one digest).
std::string storedFormOf(const std::string& line);

// True when `password` gives the key of the stored form `stored`, recomputed
// with its own count and salt and compared in constant time. False for
// anything that is not a stored form.
bool verify(const std::string& stored, const std::string& password);

// Unpadded standard base64, and its strict inverse (false for anything that
// is not canonical).
std::string base64Encode(const std::string& bytes);
bool base64Decode(const std::string& text, std::string& bytes);

// The longest password there is: the masked entry keeps one byte more than
// this, so that a longer entry is told apart (isOverlong) and refused whole.
constexpr std::size_t kMaxLength = 1024;

// Whether a password, as entered or as a bare password line holds it, is
// longer than any password may be.
inline bool isOverlong(const std::string& password) { return password.size() > kMaxLength; }

}  // namespace storedPassword
