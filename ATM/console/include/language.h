// The language of the screens: English when the locale's language is
// English, Chinese (the machine's own) for every other locale.
#pragma once

#include <cstddef>
#include <string>

namespace language {

// True when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty begins with "en"; false otherwise (also when none is set). Read from
// the environment on every call.
bool english();

// A text held in both languages, each in UTF-8, as every text is held
// inside: Chinese, and English. The platform layer fits it to the console
// (GBK only for a console that uses it).
struct Text {
    const char* zh;
    const char* en;
};

// The side of `text` in the language of the screens.
inline const char* pick(const Text& text) { return english() ? text.en : text.zh; }

// The columns a UTF-8 text takes on the console: one for each ASCII
// character, two for each other one (the Chinese characters and full-width
// signs of the texts; two GBK bytes each). Bytes that do not begin a
// character (continuation bytes) take none.
constexpr std::size_t columns(const char* text) {
    std::size_t n = 0;
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            n += 1;
        } else if ((byte & 0xc0) != 0x80) {
            n += 2;
        }
    }
    return n;
}
inline std::size_t columns(const std::string& text) { return columns(text.c_str()); }

}  // namespace language
