// What the database engine takes as a number: the folder's rule, in UTF-8
// text as the server checks it. A number the server would refuse must read
// as no account, never as a server error that ends the machine.
#include <gtest/gtest.h>

#include "text.h"

namespace {

TEST(DatabaseText, NumbersTheServerTakes) {
    struct Row {
        const char* name;
        std::string number;
        bool possible;
    };
    const Row rows[] = {
        {"digits", "123456", true},
        {"two-byte character", "\xc3\xa9", true},
        {"three-byte character", "\xe8\xb4\xa6", true},
        {"four-byte character", "\xf0\x9f\x98\x80", true},
        {"the last character", "\xf4\x8f\xbf\xbf", true},
        {"GBK bytes", "\xd5\xcb\xba\xc5", false},
        {"overlong two bytes", "\xc0\x80", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"lead byte F5", "\xf5\x80\x80\x80", false},
        {"cut short", "12\xe8\xb4", false},
        {"lone continuation", "\x80", false},
        {"NUL", std::string("12\0", 3), false},
        {"empty", "", false},
        {"leading dot", ".123", false},
        {"slash", "1/2", false},
    };
    for (const Row& row : rows) EXPECT_EQ(bank::possibleNumber(row.number), row.possible) << row.name;
}

}  // namespace
