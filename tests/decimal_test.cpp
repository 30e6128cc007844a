// Exact money: which words are numbers, when six digits hold a result, and
// the exact totals.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decimal.h"
#include "testSeed.h"

namespace {

using decimal::Parsed;

TEST(Decimal, WordsThatAreAmounts) {
    struct Row {
        const char* word;
        Parsed parsed;
        bool negative;
        const char* text;  // the value, when exact
    };
    const Row rows[] = {
        {"50", Parsed::exact, false, "50"},
        {"+50", Parsed::exact, false, "50"},
        {"0.5", Parsed::exact, false, "0.5"},
        {".5", Parsed::exact, false, "0.5"},
        {"5.", Parsed::exact, false, "5"},
        {"1.50", Parsed::exact, false, "1.5"},
        {"1e3", Parsed::exact, false, "1000"},
        {"2.5E-1", Parsed::exact, false, "0.25"},
        {"000123456", Parsed::exact, false, "123456"},
        {"123456000", Parsed::exact, false, "123456000"},
        {"99999.9", Parsed::exact, false, "99999.9"},
        {"0.000001", Parsed::exact, false, "0.000001"},
        {"-0", Parsed::exact, true, "0"},
        {"-0.5", Parsed::exact, true, "-0.5"},
        {"1234567", Parsed::tooPrecise, false, ""},
        {"100.0001", Parsed::tooPrecise, false, ""},
        {"-1234567", Parsed::tooPrecise, true, ""},
        {"1,000", Parsed::malformed, false, ""},
        {"12abc", Parsed::malformed, false, ""},
        {"0x20", Parsed::malformed, false, ""},
        {"inf", Parsed::malformed, false, ""},
        {"nan", Parsed::malformed, false, ""},
        {"1e", Parsed::malformed, false, ""},
        {"-", Parsed::malformed, false, ""},
        {".", Parsed::malformed, false, ""},
        {"", Parsed::malformed, false, ""},
        {"1.5.2", Parsed::malformed, false, ""},
        {"2+50", Parsed::malformed, false, ""},
        {"1e99999999999999999999", Parsed::exact, false, nullptr},
    };
    for (const Row& r : rows) {
        decimal::Number n;
        bool negative = false;
        EXPECT_EQ(decimal::parse(r.word, n, negative), r.parsed) << "word '" << r.word << "'";
        if (r.parsed == Parsed::malformed) continue;
        EXPECT_EQ(negative, r.negative) << "word '" << r.word << "'";
        if (r.parsed == Parsed::exact && r.text != nullptr) {
            EXPECT_EQ(decimal::text(n), r.text) << "word '" << r.word << "'";
        }
    }
}

// A word longer than the exponent's clamp: its digits must not cancel a
// clamped exponent into an amount in range (1 followed by 200000 zeros, times
// 10^-2000000, is far below the float range, not 1).
TEST(Decimal, LongWordsKeepTheirExponent) {
    const std::string zeros(200000, '0');
    struct Row {
        std::string word;
        decimal::Range range;
    };
    const Row rows[] = {
        {"1" + zeros + "e-2000000", decimal::Range::tooSmall},
        {"1" + zeros + "0000000000e-2000000", decimal::Range::tooSmall},
        {"0." + zeros + "1e2000000", decimal::Range::tooLarge},
        {"1" + zeros + "e-200000", decimal::Range::ok},
    };
    for (const Row& r : rows) {
        decimal::Number n;
        bool negative = false;
        ASSERT_EQ(decimal::parse(r.word, n, negative), Parsed::exact) << "word of " << r.word.size() << " bytes";
        EXPECT_EQ(decimal::rangeOf(n), r.range) << "word ending '" << r.word.substr(r.word.size() - 12) << "'";
    }
}

TEST(Decimal, WholeNumbersForChoices) {
    struct Row {
        const char* word;
        bool ok;
        int value;
    };
    const Row rows[] = {{"3", true, 3},      {"-1", true, -1},       {"+2", true, 2},     {"007", true, 7},
                        {"1.5", false, 0},   {"2+50", false, 0},     {"3x", false, 0},    {"1e0", false, 0},
                        {"", false, 0},      {"99999999999", false, 0}, {"2147483647", true, 2147483647},
                        {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0}};
    for (const Row& r : rows) {
        int value = 0;
        EXPECT_EQ(decimal::parseWholeNumber(r.word, value), r.ok) << "word '" << r.word << "'";
        if (r.ok) {
            EXPECT_EQ(value, r.value) << "word '" << r.word << "'";
        }
    }
}

decimal::Number number(const char* word) {
    decimal::Number n;
    bool negative = false;
    EXPECT_EQ(decimal::parse(word, n, negative), Parsed::exact) << word;
    return n;
}

TEST(Decimal, SumsAndDifferencesAreExactOrRefused) {
    struct Row {
        const char* a;
        char op;
        const char* b;
        const char* result;  // nullptr: more than six digits
    };
    const Row rows[] = {
        {"100", '+', "50", "150"},
        {"2.1", '+', "123456", nullptr},        // 123458.1
        {"99999.9", '+', "0.01", nullptr},      // 99999.91
        {"100", '+', "0.000001", nullptr},
        {"1e8", '-', "4", nullptr},             // 99999996
        {"1e8", '-', "1e7", "90000000"},
        {"999999", '+', "1", "1000000"},
        {"0.1", '+', "0.2", "0.3"},
        {"33.33", '+', "33.33", "66.66"},
        {"100", '-', "100", "0"},
        {"0.5", '-', "2", "-1.5"},
        {"1e30", '+', "1e-30", nullptr},
        {"123456", '-', "0.001", nullptr},
        {"0", '+', "0.001", "0.001"},
    };
    for (const Row& r : rows) {
        decimal::Number out;
        const bool ok = r.op == '+' ? decimal::add(number(r.a), number(r.b), out)
                                    : decimal::subtract(number(r.a), number(r.b), out);
        EXPECT_EQ(ok, r.result != nullptr) << r.a << r.op << r.b;
        if (ok && r.result != nullptr) {
            EXPECT_EQ(decimal::text(out), r.result) << r.a << r.op << r.b;
        }
    }
}

TEST(Decimal, ComparisonRangeAndTheFloatRoundTrip) {
    EXPECT_LT(decimal::compare(number("99.99"), number("100")), 0);
    EXPECT_GT(decimal::compare(number("1e8"), number("99999.9")), 0);
    EXPECT_EQ(decimal::compare(number("1.50"), number("1.5")), 0);
    EXPECT_LT(decimal::compare(number("-5"), number("0")), 0);
    EXPECT_EQ(decimal::rangeOf(number("3.40282e38")), decimal::Range::ok);
    EXPECT_EQ(decimal::rangeOf(number("3.40283e38")), decimal::Range::tooLarge);
    EXPECT_EQ(decimal::rangeOf(number("1e-40")), decimal::Range::tooSmall);
    EXPECT_EQ(decimal::rangeOf(number("1.17550e-38")), decimal::Range::ok);
    // Every six-digit number in the float range comes back from its float.
    for (const char* word : {"0.1", "99999.9", "123456", "1.23457e+06", "3.40282e38", "1.17550e-38", "0.000001",
                             "999999e30"}) {
        decimal::Number back;
        ASSERT_TRUE(decimal::fromFloat(decimal::toFloat(number(word)), back)) << word;
        EXPECT_EQ(decimal::compare(back, number(word)), 0) << word << " came back as " << decimal::text(back);
    }
}

// The screen shows amounts and balances from the exact number; it must show
// the bytes the %g text of their float shows, at every switch of notation
// and digit count.
TEST(Decimal, ExactTextIsTheFloatsGText) {
    struct Row {
        const char* word;
        const char* shown;
    };
    const Row rows[] = {
        {"0", "0"},
        {"100", "100"},
        {"0.5", "0.5"},
        {"100.25", "100.25"},
        {"99.99", "99.99"},
        {"-5", "-5"},
        {"999999", "999999"},
        {"1000000", "1e+06"},
        {"1234570", "1.23457e+06"},
        {"100000", "100000"},
        {"0.0001", "0.0001"},
        {"0.00012", "0.00012"},
        {"0.00001", "1e-05"},
        {"0.0000123456", "1.23456e-05"},
        {"120000", "120000"},
        {"1.2e7", "1.2e+07"},
        {"3.40282e38", "3.40282e+38"},
        {"1.17550e-38", "1.1755e-38"},
        {"1e100", "1e+100"},
        {"-0.000999999", "-0.000999999"},
        {"1000.12", "1000.12"},
        {"10e5", "1e+06"},
    };
    for (const Row& r : rows) {
        const decimal::Number n = number(r.word);
        EXPECT_EQ(decimal::format(n), r.shown) << "row " << r.word;
        if (decimal::rangeOf(n) == decimal::Range::ok) {
            EXPECT_EQ(decimal::format(n), decimal::format(decimal::toFloat(n))) << "row " << r.word;
        }
    }
    decimal::Number notNormal;  // trailing zeros in the coefficient
    notNormal.coefficient = 1000;
    notNormal.exponent = 3;
    EXPECT_EQ(decimal::format(notNormal), "1e+06");
    // Random numbers of one to six digits across the float's exponents,
    // against the %g text of their float that the screen showed so far.
    std::mt19937 draw(testSeed());
    for (int i = 0; i < 20000; ++i) {
        decimal::Number n;
        n.coefficient = std::uniform_int_distribution<std::uint32_t>(1, 999999)(draw);
        n.exponent = std::uniform_int_distribution<int>(-43, 33)(draw);
        n.negative = draw() % 2 == 1;
        while (n.coefficient % 10 == 0) {
            n.coefficient /= 10;
            ++n.exponent;
        }
        if (decimal::rangeOf(n) != decimal::Range::ok) continue;
        ASSERT_EQ(decimal::format(n), decimal::format(decimal::toFloat(n))) << decimal::text(n);
    }
}

TEST(Decimal, TotalsAreExactAcrossAnyExponents) {
    decimal::Total total;
    for (const char* word : {"2000", "500", "100", "0.01", "1e12", "-0.5", "1.17550e-38"}) total.add(number(word));
    EXPECT_EQ(total.text(), "1000000002599.510000000000000000000000000000000000011755");
    decimal::Total other;
    other.add(number("-3"));
    other.add(number("3"));
    EXPECT_EQ(other.text(), "0");
    other.add(number("-0.25"));
    EXPECT_EQ(other.text(), "-0.25");
}

}  // namespace
