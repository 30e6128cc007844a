// The names of the bank's files.
#include "fileNames.h"

#include <cstdio>
#include <string_view>

#include "accountFile.h"
#include "platform.h"

namespace fileNames {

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

bool endsWith(const std::string& name, std::string_view tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The number in "<head><number><tail>", when it may name a file.
bool numberBetween(const std::string& name, std::string_view head, std::string_view tail, std::string& cardNum) {
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 || !endsWith(name, tail)) {
        return false;
    }
    const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (!accountFile::isSafeCardNumber(number)) return false;
    cardNum = number;
    return true;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Eight random lower-case hex digits.
std::string randomHex() {
    unsigned char random[4];
    platform::randomBytes(random, sizeof random);
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
    return text;
}

// Whether `name` is "<base>.<digits>-<8 hex>.tmp" with a base of at least
// `minBase` bytes; the base's length goes to `base` when asked for.
bool hasTemporaryTail(const std::string& name, std::size_t minBase, std::size_t* base = nullptr) {
    if (name.size() < minBase + 1 + 1 + 1 + 8 + kTemporarySuffix.size() || !endsWith(name, kTemporarySuffix)) {
        return false;
    }
    std::size_t at = name.size() - kTemporarySuffix.size();
    for (int i = 0; i < 8; ++i) {
        if (!isLowerHex(name[--at])) return false;
    }
    if (name[--at] != '-') return false;
    std::size_t digits = 0;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at, ++digits;
    if (digits == 0 || at <= minBase || name[at - 1] != '.') return false;
    if (base != nullptr) *base = at - 1;
    return true;
}

}  // namespace

std::string accountFile(const std::string& cardNum) { return cardNum + std::string(kAccountSuffix); }

bool isAccountFile(const std::string& name, std::string& cardNum) {
    if (name.size() <= kAccountSuffix.size() || !endsWith(name, kAccountSuffix)) return false;
    cardNum = name.substr(0, name.size() - kAccountSuffix.size());
    return true;
}

std::string keptMark(const std::string& cardNum) { return "." + cardNum + std::string(kKeptSuffix); }

bool isKeptMark(const std::string& name, std::string& cardNum) { return numberBetween(name, ".", kKeptSuffix, cardNum); }

std::string tries(const std::string& cardNum) { return "." + cardNum + std::string(kTriesSuffix); }

bool isTries(const std::string& name, std::string& cardNum) { return numberBetween(name, ".", kTriesSuffix, cardNum); }

std::string trying(const std::string& cardNum) { return "." + cardNum + std::string(kTryingSuffix); }

bool isTrying(const std::string& name, std::string& cardNum) { return numberBetween(name, ".", kTryingSuffix, cardNum); }

std::string temporaryFor(const std::string& target) {
    return std::string(kTemporaryFolder) + "/" + target + "." + std::to_string(platform::processId()) + "-" +
           randomHex() + std::string(kTemporarySuffix);
}

bool isTemporary(const std::string& name) { return hasTemporaryTail(name, 1); }

bool temporaryTarget(const std::string& name, std::string& target) {
    std::size_t base = 0;
    if (!hasTemporaryTail(name, 1, &base)) return false;
    target = name.substr(0, base);
    return true;
}

bool isCardFile(const std::string& name, std::string& cardNum) {
    return (isAccountFile(name, cardNum) && accountFile::isSafeCardNumber(cardNum)) || isKeptMark(name, cardNum) ||
           isTries(name, cardNum);
}

bool isOlderTemporary(const std::string& name) { return name[0] == '.' && hasTemporaryTail(name, 2); }

std::string intent(int slot) { return ".atm-transfer." + std::to_string(slot) + ".intent"; }

bool isIntent(const std::string& name) {
    int slot = 0;
    return name == kIntent || isSlotIntent(name, slot);
}

bool isSlotIntent(const std::string& name, int& slot) {
    for (int i = 0; i < kIntentSlots; ++i) {
        if (name == intent(i)) {
            slot = i;
            return true;
        }
    }
    return false;
}

std::string setAsideIntent() { return std::string(kIntent) + "." + randomHex() + std::string(kStaleSuffix); }

bool isSetAsideIntent(const std::string& name) {
    const std::string head = std::string(kIntent) + ".";
    if (name.size() != head.size() + 8 + kStaleSuffix.size() || name.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < head.size() + 8; ++i) {
        if (!isLowerHex(name[i])) return false;
    }
    return endsWith(name, kStaleSuffix);
}

}  // namespace fileNames
