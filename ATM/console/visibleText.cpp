// The one rule for showing a text the program did not write itself.
#include "visibleText.h"

namespace visibleText {
namespace {

// The length of the valid UTF-8 sequence at `at` that is no control
// character, or 0 (a control character, a stray or overlong byte, a
// surrogate, beyond U+10FFFF, cut short).
std::size_t printableAt(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x20 || lead == 0x7f) return 0;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned long code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff) return 0;
    if (code >= 0xd800 && code <= 0xdfff) return 0;
    if (code >= 0x80 && code <= 0x9f) return 0;  // C1
    return length;
}

}  // namespace

std::string of(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = printableAt(text, at);
        if (length > 0) {
            shown.append(text, at, length);
            at += length;
            continue;
        }
        // A control character shows each of its bytes; an invalid sequence
        // its first byte, and what follows is looked at afresh.
        length = static_cast<unsigned char>(text[at]) == 0xc2 && at + 1 < text.size() &&
                         (static_cast<unsigned char>(text[at + 1]) & 0xe0) == 0x80
                     ? 2
                     : 1;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[at + i]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        }
        at += length;
    }
    return shown;
}

}  // namespace visibleText
