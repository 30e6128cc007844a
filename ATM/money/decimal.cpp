// Exact decimal money of at most six significant digits.
#include "decimal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace decimal {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this are clamped while reading: such a number is far out
// of the float range either way, and the arithmetic stays in an int.
constexpr long kExponentClamp = 100000;

// The syntax of a decimal word, without its value.
struct Scan {
    bool negative = false;
    std::string digits;  // integer and fraction digits, in order
    long fractionDigits = 0;
    bool point = false;
    bool hasExponent = false;
    long exponent = 0;
};

// True when `word` is wholly [sign] digits [. digits] [e [sign] digits] with
// at least one mantissa digit.
bool scan(const std::string& word, Scan& s) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) s.negative = word[i++] == '-';
    while (i < word.size() && isDigit(word[i])) s.digits += word[i++];
    if (i < word.size() && word[i] == '.') {
        s.point = true;
        ++i;
        while (i < word.size() && isDigit(word[i])) {
            s.digits += word[i++];
            ++s.fractionDigits;
        }
    }
    if (s.digits.empty()) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        s.hasExponent = true;
        ++i;
        bool negativeExponent = false;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) negativeExponent = word[i++] == '-';
        bool any = false;
        // Read exactly up to beyond what the word's own digits could cancel,
        // so that a clamped exponent stays out of range.
        const long exponentLimit = kExponentClamp + static_cast<long>(word.size());
        while (i < word.size() && isDigit(word[i])) {
            any = true;
            if (s.exponent < exponentLimit) s.exponent = s.exponent * 10 + (word[i] - '0');
            ++i;
        }
        if (!any) return false;
        if (negativeExponent) s.exponent = -s.exponent;
    }
    return i == word.size();
}

std::uint64_t power10(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

int digitCount(std::uint64_t v) {
    int n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

// Strips trailing zeros into the exponent; false when more than six
// significant digits remain.
bool normalise(bool negative, std::uint64_t coefficient, long exponent, Number& out) {
    if (coefficient == 0) {
        out = Number();
        return true;
    }
    while (coefficient % 10 == 0) coefficient /= 10, ++exponent;
    if (coefficient >= power10(kMaxDigits)) return false;
    out.negative = negative;
    out.coefficient = static_cast<std::uint32_t>(coefficient);
    out.exponent = static_cast<int>(exponent);
    return true;
}

// Signed sum of two numbers of at most six digits each.
bool addSigned(const Number& a, const Number& b, Number& sum) {
    if (a.coefficient == 0) return normalise(b.negative, b.coefficient, b.exponent, sum);
    if (b.coefficient == 0) return normalise(a.negative, a.coefficient, a.exponent, sum);
    // Two non-zero numbers whose last digits lie more than twelve places apart
    // add up to more than twelve significant digits.
    const int low = a.exponent < b.exponent ? a.exponent : b.exponent;
    const int spreadA = a.exponent - low, spreadB = b.exponent - low;
    if (spreadA > 12 || spreadB > 12) return false;
    const std::uint64_t x = a.coefficient * power10(spreadA), y = b.coefficient * power10(spreadB);
    if (a.negative == b.negative) return normalise(a.negative, x + y, low, sum);
    if (x >= y) return normalise(a.negative, x - y, low, sum);
    return normalise(b.negative, y - x, low, sum);
}

// Magnitude comparison of two non-zero numbers.
int compareMagnitude(const Number& a, const Number& b) {
    const int topA = a.exponent + digitCount(a.coefficient), topB = b.exponent + digitCount(b.coefficient);
    if (topA != topB) return topA < topB ? -1 : 1;
    const int low = a.exponent < b.exponent ? a.exponent : b.exponent;
    const std::uint64_t x = a.coefficient * power10(a.exponent - low), y = b.coefficient * power10(b.exponent - low);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

Parsed parse(const std::string& word, Number& value, bool& negative) {
    Scan s;
    negative = false;
    if (!scan(word, s)) return Parsed::malformed;
    negative = s.negative;
    std::size_t first = s.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = Number();
        return Parsed::exact;
    }
    std::size_t last = s.digits.find_last_not_of('0');
    if (last - first + 1 > static_cast<std::size_t>(kMaxDigits)) return Parsed::tooPrecise;
    std::uint64_t coefficient = 0;
    for (std::size_t i = first; i <= last; ++i) coefficient = coefficient * 10 + static_cast<unsigned>(s.digits[i] - '0');
    // The last significant digit stands (digits after it) places left of the
    // end of the digits, which itself is fractionDigits places right of the point.
    const long trailing = static_cast<long>(s.digits.size() - 1 - last);
    const long exponent = s.exponent + trailing - s.fractionDigits;
    if (exponent > kExponentClamp) {
        value = Number{s.negative, static_cast<std::uint32_t>(coefficient), static_cast<int>(kExponentClamp)};
    } else if (exponent < -kExponentClamp) {
        value = Number{s.negative, static_cast<std::uint32_t>(coefficient), static_cast<int>(-kExponentClamp)};
    } else {
        normalise(s.negative, coefficient, exponent, value);
    }
    return Parsed::exact;
}

bool parseWholeNumber(const std::string& word, int& value) {
    Scan s;
    if (!scan(word, s) || s.point || s.hasExponent) return false;
    long long v = 0;
    for (char c : s.digits) {
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
    }
    if (s.negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = static_cast<int>(v);
    return true;
}

std::string text(const Number& value) {
    if (value.coefficient == 0) return "0";
    std::string digits = std::to_string(value.coefficient);
    std::string out;
    if (value.exponent >= 0) {
        out = digits + std::string(static_cast<std::size_t>(value.exponent), '0');
    } else {
        const std::size_t places = static_cast<std::size_t>(-value.exponent);
        if (digits.size() <= places) digits = std::string(places - digits.size() + 1, '0') + digits;
        out = digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
    }
    return (value.negative ? "-" : "") + out;
}

float toFloat(const Number& value) {
    // The scientific text keeps the conversion short whatever the exponent;
    // strtof rounds it correctly to the nearest float.
    const std::string scientific =
        (value.negative ? "-" : "") + std::to_string(value.coefficient) + "e" + std::to_string(value.exponent);
    return std::strtof(scientific.c_str(), nullptr);
}

Range rangeOf(const Number& value) {
    if (value.coefficient == 0) return Range::ok;
    // Beyond the float range far enough that strtof would take long or the
    // answer is plain.
    if (value.exponent > 40) return Range::tooLarge;
    if (value.exponent < -60) return Range::tooSmall;
    const float f = std::fabs(toFloat(value));
    if (std::isinf(f)) return Range::tooLarge;
    if (f < FLT_MIN) return Range::tooSmall;
    return Range::ok;
}

std::string format(float value) {
    std::stringstream stream;
    stream << static_cast<double>(value);
    std::string result;
    stream >> result;
    return result;
}

std::string format(const Number& value) {
    if (value.coefficient == 0) return "0";
    Number n = value;
    while (n.coefficient % 10 == 0) {
        n.coefficient /= 10;
        ++n.exponent;
    }
    const std::string digits = std::to_string(n.coefficient);
    // The power of ten of the first digit: %g writes it positionally from
    // 10^-4 up to below 10^6, else as one digit, the others after a point,
    // and an exponent of at least two digits.
    const int first = n.exponent + static_cast<int>(digits.size()) - 1;
    if (first >= -4 && first < kMaxDigits) return text(n);
    const int magnitude = first < 0 ? -first : first;
    return std::string(n.negative ? "-" : "") + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") +
           "e" + (first < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
}

bool fromFloat(float value, Number& out) {
    if (!std::isfinite(value)) return false;
    bool negative = false;
    return parse(format(value), out, negative) == Parsed::exact;
}

bool add(const Number& a, const Number& b, Number& sum) { return addSigned(a, b, sum); }

bool subtract(const Number& a, const Number& b, Number& difference) {
    Number minusB = b;
    if (minusB.coefficient != 0) minusB.negative = !minusB.negative;
    return addSigned(a, minusB, difference);
}

int compare(const Number& a, const Number& b) {
    const int signA = a.coefficient == 0 ? 0 : (a.negative ? -1 : 1);
    const int signB = b.coefficient == 0 ? 0 : (b.negative ? -1 : 1);
    if (signA != signB) return signA < signB ? -1 : 1;
    if (signA == 0) return 0;
    const int magnitude = compareMagnitude(a, b);
    return signA > 0 ? magnitude : -magnitude;
}

// ---- Total ----

namespace {

constexpr std::uint32_t kLimbBase = 1000000000;
// Totals count in units of 10^-kScale: every number a file can hold (a
// normal float with six digits) is a whole count of them.
constexpr int kScale = 60;

using Limbs = std::vector<std::uint32_t>;

void trim(Limbs& v) {
    while (!v.empty() && v.back() == 0) v.pop_back();
}

int compareLimbs(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

Limbs addLimbs(const Limbs& a, const Limbs& b) {
    Limbs out;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        std::uint64_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        out.push_back(static_cast<std::uint32_t>(s % kLimbBase));
        carry = s / kLimbBase;
    }
    trim(out);
    return out;
}

// a - b for a >= b.
Limbs subtractLimbs(const Limbs& a, const Limbs& b) {
    Limbs out;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += kLimbBase;
        out.push_back(static_cast<std::uint32_t>(d));
    }
    trim(out);
    return out;
}

// coefficient × 10^shift as limbs.
Limbs scaled(std::uint32_t coefficient, int shift) {
    std::string digits = std::to_string(coefficient) + std::string(static_cast<std::size_t>(shift), '0');
    Limbs out;
    for (std::size_t end = digits.size(); end > 0;) {
        std::size_t begin = end >= 9 ? end - 9 : 0;
        out.push_back(static_cast<std::uint32_t>(std::stoul(digits.substr(begin, end - begin))));
        end = begin;
    }
    trim(out);
    return out;
}

}  // namespace

void Total::add(const Number& value) {
    if (value.coefficient == 0) return;
    int shift = value.exponent + kScale;
    if (shift < 0) shift = 0;  // below any amount a file can hold
    const Limbs magnitude = scaled(value.coefficient, shift);
    if (limbs_.empty()) {
        limbs_ = magnitude;
        negative_ = value.negative;
    } else if (negative_ == value.negative) {
        limbs_ = addLimbs(limbs_, magnitude);
    } else if (compareLimbs(limbs_, magnitude) >= 0) {
        limbs_ = subtractLimbs(limbs_, magnitude);
    } else {
        limbs_ = subtractLimbs(magnitude, limbs_);
        negative_ = value.negative;
    }
    if (limbs_.empty()) negative_ = false;
}

std::string Total::text() const {
    if (limbs_.empty()) return "0";
    std::string digits = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        char part[16];
        std::snprintf(part, sizeof part, "%09u", static_cast<unsigned>(limbs_[i]));
        digits += part;
    }
    if (digits.size() <= static_cast<std::size_t>(kScale)) {
        digits = std::string(static_cast<std::size_t>(kScale) - digits.size() + 1, '0') + digits;
    }
    std::string whole = digits.substr(0, digits.size() - kScale);
    std::string fraction = digits.substr(digits.size() - kScale);
    std::size_t lastNonZero = fraction.find_last_not_of('0');
    fraction = lastNonZero == std::string::npos ? "" : fraction.substr(0, lastNonZero + 1);
    return (negative_ ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace decimal
