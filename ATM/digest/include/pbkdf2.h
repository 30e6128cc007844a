// HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018) over byte strings.
#pragma once

#include <cstdint>
#include <string>

namespace pbkdf2 {

// The 32-byte HMAC-SHA256 of `data` under `key` (any length of either).
std::string hmacSha256(const std::string& key, const std::string& data);

// PBKDF2 with HMAC-SHA256: `keyLength` bytes derived from `password` and
// `salt` with `iterations` rounds (at least 1). Each round costs exactly two
// compressions on the engine of this process (sha256::engineName()).
std::string deriveKey(const std::string& password, const std::string& salt, std::uint32_t iterations,
                      std::size_t keyLength);

}  // namespace pbkdf2
