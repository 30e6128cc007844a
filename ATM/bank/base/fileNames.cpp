// The names of the bank's files.
#include "fileNames.h"

#include <cstdio>
#include <string_view>

#include "platform.h"

namespace fileNames {

// The leading dot keeps these names apart from account files: isSafeCardNumber refuses a number
// that starts with a dot, so no accepted number yields one of them.
const char* const kLock = ".atm-bank.lock";
const char* const kMoved = ".atm-bank.moved";
const char* const kIntent = ".atm-transfer.intent";
const char* const kTemporaryFolder = ".atm-temp";
const char* const kExportUnfinished = ".atm-export.unfinished";

namespace {

// Views of literals, not strings: usable while other files' statics are
// being made (a test's table of names, for one).
constexpr std::string_view kAccountSuffix = ".txt";
constexpr std::string_view kKeptSuffix = ".kept";
constexpr std::string_view kTriesSuffix = ".tries";
constexpr std::string_view kTryingSuffix = ".trying";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kStaleSuffix = ".stale";
constexpr std::string_view kSlotHead = ".atm-transfer.";
constexpr std::string_view kIntentSuffix = ".intent";

bool endsWith(const std::string& name, std::string_view tail) {
    // The length test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the tail.
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The number in "<head><number><tail>", when it may name a file.
bool numberBetween(const std::string& name, std::string_view head, std::string_view tail, std::string& cardNum) {
    // Requiring more than head and tail together leaves at least one character for the number and
    // keeps the two from overlapping.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 || !endsWith(name, tail)) {
        return false;
    }
    const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
    // cardNum is written only on success, so parse can offer the same field to one pattern after
    // another.
    if (!isSafeCardNumber(number)) return false;
    cardNum = number;
    return true;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Eight random lower-case hex digits.
std::string randomHex() {
    unsigned char random[4];
    platform::randomBytes(random, sizeof random);
    char text[9];
    // Two digits a byte, zero-padded, give exactly eight characters; the ninth place in text is
    // for the terminating null.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
    return text;
}

// Whether `name` is "<base>.<digits>-<8 hex>.tmp" with a base of at least
// `minBase` bytes; the base's length goes to `base` when asked for.
bool hasTemporaryTail(const std::string& name, std::size_t minBase, std::size_t* base = nullptr) {
    // Beyond the base, the shortest tail is a dot, one digit, a dash, eight hex digits and the
    // suffix. With minBase 1 that makes 16 bytes, as in "a.1-0123abcd.tmp". This length also lets
    // the backward steps below go without bounds checks.
    if (name.size() < minBase + 1 + 1 + 1 + 8 + kTemporarySuffix.size() || !endsWith(name, kTemporarySuffix)) {
        return false;
    }
    // Reads from the end, since the base may itself hold dots and digits. In "a.1-0123abcd.tmp" at
    // goes from 12 to 4 over the hex digits, to 3 at the dash and to 2 at the digit, so the base
    // is 1 byte long.
    std::size_t at = name.size() - kTemporarySuffix.size();
    for (int i = 0; i < 8; ++i) {
        if (!isLowerHex(name[--at])) return false;
    }
    if (name[--at] != '-') return false;
    std::size_t digits = 0;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at, ++digits;
    // The dot stands at at - 1, which is also the base's length; at must therefore exceed minBase.
    if (digits == 0 || at <= minBase || name[at - 1] != '.') return false;
    if (base != nullptr) *base = at - 1;
    return true;
}

// The slot of ".atm-transfer.<slot>.intent", written as intent writes it.
bool slotOf(const std::string& name, int& slot) {
    if (name.size() <= kSlotHead.size() + kIntentSuffix.size() || name.compare(0, kSlotHead.size(), kSlotHead) != 0 ||
        !endsWith(name, kIntentSuffix)) {
        return false;
    }
    const std::string digits = name.substr(kSlotHead.size(), name.size() - kSlotHead.size() - kIntentSuffix.size());
    // At most two digits keeps the number below 100, so the sum below cannot overflow.
    if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    int number = 0;
    for (char c : digits) number = number * 10 + (c - '0');
    // Building the name again and comparing refuses leading zeros: "07" reads as 7, whose own name
    // has a single digit.
    if (number >= kIntentSlots || intent(number) != name) return false;
    slot = number;
    return true;
}

// Whether `name` is "<kIntent>.<8 hex>.stale".
bool isSetAside(const std::string& name) {
    const std::string head = std::string(kIntent) + ".";
    // The exact length leaves no room for extra characters between the parts and keeps the loop
    // below within the name.
    if (name.size() != head.size() + 8 + kStaleSuffix.size() || name.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
        if (!isLowerHex(name[i])) return false;
    }
    return endsWith(name, kStaleSuffix);
}

}  // namespace

bool isSafeCardNumber(const std::string& cardNum) {
    // Refusing a leading dot also rules out "." and "..", and keeps account files apart from the
    // bank's dot files.
    if (cardNum.empty() || cardNum.size() > kMaxCardNumber || cardNum[0] == '.') return false;
    for (char c : cardNum) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; the cast lets them through.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

// Works on text, so a long number cannot overflow. "007" gives "7" and "000" gives "0"; an empty
// number or one with a non-digit, such as "12a", gives an empty string.
std::string valueOf(const std::string& cardNum) {
    if (cardNum.empty() || cardNum.find_first_not_of("0123456789") != std::string::npos) return "";
    const std::size_t first = cardNum.find_first_not_of('0');
    return first == std::string::npos ? "0" : cardNum.substr(first);
}

// Does no checking: a number from outside must pass isSafeCardNumber first, as accountFile::read
// sees to.
std::string accountFile(const std::string& cardNum) { return cardNum + std::string(kAccountSuffix); }

std::string keptMark(const std::string& cardNum) { return "." + cardNum + std::string(kKeptSuffix); }

std::string tries(const std::string& cardNum) { return "." + cardNum + std::string(kTriesSuffix); }

std::string trying(const std::string& cardNum) { return "." + cardNum + std::string(kTryingSuffix); }

std::string intent(int slot) { return std::string(kSlotHead) + std::to_string(slot) + std::string(kIntentSuffix); }

std::string setAsideIntent() { return std::string(kIntent) + "." + randomHex() + std::string(kStaleSuffix); }

// Process id and random digits keep writers of the same target apart. For "12.txt" in process 40
// the result looks like ".atm-temp/12.txt.40-0a1b2c3d.tmp", from which parse recovers the target.
std::string temporaryFor(const std::string& target) {
    return std::string(kTemporaryFolder) + "/" + target + "." + std::to_string(platform::processId()) + "-" +
           randomHex() + std::string(kTemporarySuffix);
}

// Tries the fixed names first, then the patterns, and the first match wins. A name that matches
// nothing keeps the kind a fresh Parsed starts with.
Parsed parse(const std::string& name) {
    Parsed parsed;
    Kind& kind = parsed.kind;
    const std::string inTemporary = std::string(kTemporaryFolder) + "/";
    std::size_t base = 0;
    if (name == kLock) {
        kind = Kind::lock;
    } else if (name == kMoved) {
        kind = Kind::moved;
    } else if (name == kExportUnfinished) {
        kind = Kind::exportUnfinished;
    } else if (name == kTemporaryFolder) {
        kind = Kind::temporaryFolder;
    } else if (name == kIntent) {
        // The name without a slot number needs this branch of its own, as slotOf finds it too
        // short; parsed.slot keeps its initial value.
        kind = Kind::intent;
    } else if (name.compare(0, inTemporary.size(), inTemporary) == 0) {
        const std::string inside = name.substr(inTemporary.size());
        // Anything else inside the temporary folder stays without a kind, even "12.txt", because
        // the later branches are not reached.
        if (hasTemporaryTail(inside, 1, &base)) {
            kind = Kind::temporary;
            parsed.target = inside.substr(0, base);
        }
    } else if (slotOf(name, parsed.slot)) {
        kind = Kind::intent;
    } else if (isSetAside(name)) {
        kind = Kind::setAsideIntent;
    } else if (!name.empty() && name[0] == '.' && hasTemporaryTail(name, 2)) {
        // Two bytes at least: the leading dot and one character more.
        kind = Kind::olderTemporary;
    } else if (numberBetween(name, ".", kKeptSuffix, parsed.number)) {
        kind = Kind::keptMark;
    } else if (numberBetween(name, ".", kTriesSuffix, parsed.number)) {
        kind = Kind::tries;
    } else if (numberBetween(name, ".", kTryingSuffix, parsed.number)) {
        kind = Kind::trying;
    } else if (name.size() > kAccountSuffix.size() && endsWith(name, kAccountSuffix)) {
        // The number is kept even when it is unsafe, so the caller can name it: ".x.txt" gives
        // ".x" and unsafeAccount.
        parsed.number = name.substr(0, name.size() - kAccountSuffix.size());
        kind = isSafeCardNumber(parsed.number) ? Kind::account : Kind::unsafeAccount;
    }
    return parsed;
}

}  // namespace fileNames
