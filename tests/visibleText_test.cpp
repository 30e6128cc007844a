// Text from a file or the server on the screen: control characters and
// invalid bytes made visible, valid UTF-8 kept.
#include <gtest/gtest.h>

#include "visibleText.h"

namespace {

// Compares visibleText::of with a table of inputs. Every byte of a refused sequence is written by
// itself as \x and two lower-case hex digits: the two bytes c2 9b come out as eight characters.
TEST(VisibleText, EachKindOfByte) {
    struct Row {
        const char* name;
        // std::string rather than const char*, so that a row can hold a NUL, given with its
        // length.
        std::string text, shown;
    };
    // Literals such as "a\x9b" "2J" are split because a hex escape takes in every hex digit that
    // follows, here the 2.
    const Row rows[] = {
        {"plain ASCII stays", "postgresql:///atm", "postgresql:///atm"},
        {"Chinese stays", "岚柯银行 ATM", "岚柯银行 ATM"},
        {"a backslash stays", "a\\x1b", "a\\x1b"},
        {"escape (C0)", "\x1b[2J\x1b[HPlease type your PIN", "\\x1b[2J\\x1b[HPlease type your PIN"},
        {"line ends and tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 CSI in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
        {"C1 NEL in UTF-8", "\xc2\x85", "\\xc2\\x85"},
        {"U+00A0 is no C1", "\xc2\xa0", "\xc2\xa0"},
        {"a lone C1 byte", "a\x9b" "2J", "a\\x9b2J"},
        {"a stray continuation byte", "\x80z", "\\x80z"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"four bytes kept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"cut short at the end", "银\xe8\xa1", "银\\xe8\\xa1"},
        {"GBK bytes", "\xd2\xf8", "\\xd2\\xf8"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const Row& row : rows) EXPECT_EQ(visibleText::of(row.text), row.shown) << row.name;
}

}  // namespace
