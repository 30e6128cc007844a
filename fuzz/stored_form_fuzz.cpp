// Any text as a password line: what parses as a stored form is exactly the
// canonical text of its parts, and checking a password against it agrees
// with recomputing the key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pbkdf2.h"
#include "storedPassword.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string decoded;
    if (storedPassword::base64Decode(text, decoded) && storedPassword::base64Encode(decoded) != text) std::abort();

    storedPassword::Parts parts;
    if (!storedPassword::parse(text, parts)) {
        if (storedPassword::verify(text, "password")) std::abort();
        return 0;
    }
    if (parts.iterations < 1 || parts.iterations > storedPassword::kMaxIterations) std::abort();
    const std::string canonical = "$pbkdf2-sha256$i=" + std::to_string(parts.iterations) + "$" +
                                  storedPassword::base64Encode(parts.salt) + "$" +
                                  storedPassword::base64Encode(parts.key);
    if (canonical != text) std::abort();
    if (parts.iterations <= 64) {
        const bool matches = pbkdf2::deriveKey("password", parts.salt, parts.iterations, parts.key.size()) == parts.key;
        if (storedPassword::verify(text, "password") != matches) std::abort();
    }
    return 0;
}
