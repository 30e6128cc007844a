// Making, parsing and checking stored password forms.
#include "storedPassword.h"

#include "pbkdf2.h"
#include "platform.h"

namespace storedPassword {

// Turns a password into one line of text holding the iteration count, the salt and the derived
// key, and checks a typed password against such a line. Making draws a fresh random salt, so the
// same password gives different lines. Checking parses the line and derives the key again with the
// count and salt found in it, so lines made with another count still verify after this default
// changes.
const std::uint32_t kIterations = ATM_PBKDF2_ITERATIONS;

namespace {

constexpr char kPrefix[] = "$pbkdf2-sha256$i=";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Upper bound on the decoded salt and on the decoded key, in bytes.
constexpr std::size_t kMaxPartBytes = 64;

int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// At most eight digits keep the value within 99999999, so the 32-bit arithmetic cannot overflow.
// Refusing a leading zero leaves each count a single spelling.
bool parseCount(const std::string& digits, std::uint32_t& count) {
    if (digits.empty() || digits.size() > 8 || digits[0] == '0') return false;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > kMaxIterations) return false;
    count = value;
    return true;
}

bool decodePart(const std::string& text, std::size_t minBytes, std::string& bytes) {
    return base64Decode(text, bytes) && bytes.size() >= minBytes && bytes.size() <= kMaxPartBytes;
}

}  // namespace

// Writes no '=' padding: one leftover byte gives two characters, two give three. "M" (77) becomes
// "TQ": 77 >> 2 = 19, then (77 & 3) << 4 = 16.
std::string base64Encode(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

bool base64Decode(const std::string& text, std::string& bytes) {
    // A lone last character carries six bits, too few for a byte.
    if (text.size() % 4 == 1) return false;
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int index = alphabetIndex(c);
        if (index < 0) return false;
        // Bits already written out stay in the buffer and eventually shift off its top; only the
        // low `bits` bits are still pending.
        buffer = (buffer << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // The bits left over must be zero, so that each text has one decoding.
    if ((buffer & ((1u << bits) - 1)) != 0) return false;
    bytes = out;
    return true;
}

// Checks neither argument: a salt or count outside the limits of parse gives a line that verify
// refuses.
std::string make(const std::string& password, const std::string& salt, std::uint32_t iterations) {
    std::string key = pbkdf2::deriveKey(password, salt, iterations, kKeyBytes);
    return kPrefix + std::to_string(iterations) + "$" + base64Encode(salt) + "$" + base64Encode(key);
}

std::string make(const std::string& password) {
    unsigned char salt[kSaltBytes];
    platform::randomBytes(salt, sizeof salt);
    return make(password, std::string(reinterpret_cast<const char*>(salt), sizeof salt), kIterations);
}

// Fills `parts` only on success. A further '$' falls into the key text, where the base64 decoding
// refuses it.
bool parse(const std::string& text, Parts& parts) {
    const std::string prefix = kPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    std::string::size_type countEnd = text.find('$', prefix.size());
    if (countEnd == std::string::npos) return false;
    std::string::size_type saltEnd = text.find('$', countEnd + 1);
    if (saltEnd == std::string::npos) return false;
    Parts result;
    if (!parseCount(text.substr(prefix.size(), countEnd - prefix.size()), result.iterations)) return false;
    if (!decodePart(text.substr(countEnd + 1, saltEnd - countEnd - 1), kMinSaltBytes, result.salt)) return false;
    if (!decodePart(text.substr(saltEnd + 1), kMinKeyBytes, result.key)) return false;
    parts = result;
    return true;
}

bool isStoredForm(const std::string& line) {
    Parts parts;
    return parse(line, parts);
}

bool looksStored(const std::string& line) { return line.compare(0, 7, "$pbkdf2") == 0; }

// A line that starts like a stored form but does not parse is hashed as a password.
std::string storedFormOf(const std::string& line) { return isStoredForm(line) ? line : make(line); }

bool verify(const std::string& stored, const std::string& password) {
    Parts parts;
    if (!parse(stored, parts)) return false;
    // Asks for as many bytes as the stored key has, so the loop below can index both alike.
    std::string key = pbkdf2::deriveKey(password, parts.salt, parts.iterations, parts.key.size());
    unsigned char difference = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Gathers differences without stopping at the first, so the loop's length does not tell
        // where the keys part.
        difference |= static_cast<unsigned char>(key[i] ^ parts.key[i]);
    }
    return difference == 0;
}

}  // namespace storedPassword
