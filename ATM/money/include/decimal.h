// Money as the account file shows it: decimal numbers of at most six
// significant digits, the %g notation of the 32-bit balance. Every amount the
// machine accepts and every balance it computes is such a number, computed
// exactly, so that what the customer types, what the screen confirms and what
// the file holds are always the same number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace decimal {

// Most significant digits a balance or an amount may have.
constexpr int kMaxDigits = 6;

// ±coefficient × 10^exponent with a coefficient below 10^6 and without
// trailing zeros; zero is coefficient 0, exponent 0, not negative.
struct Number {
    bool negative = false;
    std::uint32_t coefficient = 0;
    int exponent = 0;
};

// How a word reads as a number.
enum class Parsed {
    exact,       // a number of at most six significant digits
    tooPrecise,  // a number, but of more than six significant digits
    malformed,   // not wholly a decimal number
};

// Reads a whole word: an optional sign, digits with an optional point (at
// least one digit), an optional exponent ("e" or "E", optional sign,
// digits). `negative` tells the sign as written, also for "-0" and for words
// too precise to hold. Nothing else may be in the word.
Parsed parse(const std::string& word, Number& value, bool& negative);

// Reads a whole word that is wholly a whole number (optional sign, digits)
// fitting an int.
bool parseWholeNumber(const std::string& word, int& value);

// Where a number lies against the 32-bit float.
enum class Range {
    ok,        // zero, or a normal float
    tooLarge,  // beyond the largest float
    tooSmall,  // not zero, but below the smallest normal float
};
Range rangeOf(const Number& value);

// The float nearest to `value` (exact in its %g notation while rangeOf is ok).
float toFloat(const Number& value);

// The number a float shows in %g notation with six significant digits; false
// for a value that is not finite.
bool fromFloat(float value, Number& out);

// The %g text of a float with six significant digits: the one notation of
// amounts on the screen and of balances in the file.
std::string format(float value);

// The same text of a number computed exactly, without a float on the way:
// for every number whose rangeOf is ok it is format(toFloat(value)), byte for
// byte.
std::string format(const Number& value);

// a + b and a - b exactly; false when the result has more than six
// significant digits (it is then not computed).
bool add(const Number& a, const Number& b, Number& sum);
bool subtract(const Number& a, const Number& b, Number& difference);

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const Number& a, const Number& b);

// A plain decimal text of the number (for example "-0.0012" or "120000").
std::string text(const Number& value);

// An exact sum of any count of numbers, of any exponents: a bank's total.
class Total {
public:
    void add(const Number& value);
    // Plain decimal text ("2600", "-0.5", "1000000000000.25").
    std::string text() const;
    bool operator==(const Total& other) const { return negative_ == other.negative_ && limbs_ == other.limbs_; }
    bool operator!=(const Total& other) const { return !(*this == other); }

private:
    // The magnitude in units of 10^kScale, base 10^9, least significant first.
    std::vector<std::uint32_t> limbs_;
    bool negative_ = false;
};

}  // namespace decimal
