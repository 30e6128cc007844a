// UTF-8 as the server checks it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
#include "text.h"

#include "fileNames.h"

namespace bank {
namespace {

// The length of the character at `at`, or 0 when it is not one.
std::size_t characterAt(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(at + k) & 0xc0u) != 0x80u) return 0;
    }
    return length;
}

}  // namespace

bool isText(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = characterAt(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool possibleNumber(const std::string& number) { return fileNames::isSafeCardNumber(number) && isText(number); }

std::string arrayOf(const std::vector<std::string>& ids) {
    std::string literal = "{";
    for (const std::string& id : ids) {
        if (literal.size() > 1) literal += ',';
        literal += '"';
        for (const char c : id) {
            if (c == '"' || c == '\\') literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

}  // namespace bank
