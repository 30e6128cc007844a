// PBKDF2-HMAC-SHA256 (RFC 8018, HMAC as in RFC 2104) over byte strings.
#pragma once

#include <cstdint>
#include <string>

namespace pbkdf2 {

// PBKDF2 with HMAC-SHA256: `keyLength` bytes derived from `password` and
// `salt` with `iterations` rounds (at least 1). Each round costs exactly two
// compressions on the engine of this process (sha256::engineName()).
std::string deriveKey(const std::string& password, const std::string& salt, std::uint32_t iterations,
                      std::size_t keyLength);

}  // namespace pbkdf2
