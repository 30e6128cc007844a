// The language of the screens: English when the locale's language is
// English, Chinese (the machine's own) for every other locale.
#pragma once

namespace language {

// True when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty begins with "en"; false otherwise (also when none is set). Read from
// the environment on every call.
bool english();

// A text held in both languages: GBK Chinese, and ASCII English.
struct Text {
    const char* zh;
    const char* en;
};

// The side of `text` in the language of the screens.
inline const char* pick(const Text& text) { return english() ? text.en : text.zh; }

}  // namespace language
