// Formatted reads and masked entry, and the dialogue's use of them on
// standard input and the keyboard.
#include "consoleInput.h"

#include <cctype>
#include <iostream>
#include <vector>

#include "platform.h"

namespace consoleInput {
namespace {

bool isSpace(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

// Skips white space; false when the input ends first.
bool skipSpace(std::istream& in) {
    for (;;) {
        int c = in.peek();
        if (c == EOF) return false;
        if (!isSpace(c)) return true;
        in.get();
    }
}

// The stream's own flag, set when the last read left the line end that
// closed its answer: that line end belongs to the answer before, not to the
// next prompt. A terminal would never hand it to the next password entry
// either. After a word the whole line end is pending (kWordEnded); after a
// scripted password ended by CR only the LF of a CR LF (kCrTaken), so that a
// second CR is an entry of its own.
const int kLineEndPending = std::ios_base::xalloc();
constexpr long kWordEnded = 1;
constexpr long kCrTaken = 2;

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// Consumes one line end: CR LF, LF or a lone CR.
void takeLineEnd(std::istream& in) {
    if (in.get() == '\r' && in.peek() == '\n') in.get();
}

// Skips spaces and tabs and the line end still pending from the previous
// answer. Read::empty when another line end comes first (it is consumed),
// Read::end at the end of input, Read::ok before a word.
Read skipToAnswer(std::istream& in) {
    for (;;) {
        const int c = in.peek();
        if (c == EOF) return Read::end;
        if (isLineEnd(c)) {
            const long pending = in.iword(kLineEndPending);
            in.iword(kLineEndPending) = 0;
            if (pending == kCrTaken && c == '\n') {
                in.get();
                continue;
            }
            takeLineEnd(in);
            if (pending == kWordEnded) continue;
            return Read::empty;
        }
        if (!isSpace(c)) return Read::ok;
        in.get();
    }
}

// Set while holdKeys keeps the terminal in single-key mode.
bool g_keysHeld = false;

}  // namespace

void holdKeys() {
    if (!platform::stdinIsTerminal()) return;
    platform::beginKeys();
    g_keysHeld = true;
}

void releaseKeys() {
    if (!g_keysHeld) return;
    g_keysHeld = false;
    platform::endKeys();
}

Read readWord(std::istream& in, std::string& word, Blank blank) {
    if (blank == Blank::answers) {
        const Read found = skipToAnswer(in);
        if (found != Read::ok) return found;
    }
    if (!skipSpace(in)) return Read::end;
    std::string text;
    bool tooLong = false;
    for (int c = in.peek(); c != EOF && !isSpace(c); c = in.peek()) {
        in.get();
        if (text.size() < kMaxWord) {
            text += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    in.clear(in.rdstate() & ~std::ios::failbit);
    in.iword(kLineEndPending) = kWordEnded;
    if (tooLong) return Read::invalid;
    word = text;
    return Read::ok;
}

Read readWholeNumber(std::istream& in, int& value) {
    std::string word;
    Read r = readWord(in, word);
    if (r != Read::ok) return r;
    return decimal::parseWholeNumber(word, value) ? Read::ok : Read::invalid;
}

Read readAmount(std::istream& in, decimal::Number& value) {
    std::string word;
    Read r = readWord(in, word, Blank::answers);
    if (r != Read::ok) return r;
    decimal::Number number;
    bool negative = false;
    const decimal::Parsed parsed = decimal::parse(word, number, negative);
    if (parsed == decimal::Parsed::malformed) return Read::invalid;
    if (negative) return Read::negative;
    if (parsed == decimal::Parsed::tooPrecise) return Read::imprecise;
    switch (decimal::rangeOf(number)) {
        case decimal::Range::ok:
            value = number;
            return Read::ok;
        case decimal::Range::tooLarge:
            return Read::tooLarge;
        case decimal::Range::tooSmall:
            return Read::tooSmall;
    }
    return Read::invalid;
}

bool continuesCharacter(platform::Encoding encoding, const std::string& soFar, unsigned char byte) {
    if (soFar.empty()) return false;
    const unsigned char lead = static_cast<unsigned char>(soFar[0]);
    switch (encoding) {
        case platform::Encoding::utf8: {
            const std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 && lead <= 0xef ? 3
                                       : lead >= 0xc2 && lead <= 0xdf                      ? 2
                                                                                           : 1;
            return soFar.size() < length && (byte & 0xc0) == 0x80;
        }
        case platform::Encoding::gbk: {
            if (lead < 0x81 || lead == 0xff) return false;
            const bool digit = byte >= 0x30 && byte <= 0x39;
            if (soFar.size() == 1) return digit || (byte >= 0x40 && byte <= 0xfe && byte != 0x7f);
            // The four-byte characters of GB18030: lead, digit, lead, digit.
            const unsigned char second = static_cast<unsigned char>(soFar[1]);
            if (second < 0x30 || second > 0x39) return false;
            if (soFar.size() == 2) return byte >= 0x81 && byte <= 0xfe;
            return soFar.size() == 3 && digit;
        }
    }
    return false;
}

Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo, EntryKeys keys) {
    Entry entry{std::string(), false};
    // The characters typed: how many bytes of each the text kept (the first
    // ones, within the bound), then how many came past the bound and kept
    // none. A star stands for each of them.
    std::vector<std::size_t> keptBytes;
    std::size_t unkept = 0;
    // The bytes of the last character, while more of it may follow.
    std::string last;
    for (;;) {
        const int key = nextKey();
        if (key == platform::key::kResumed) {
            echo << keys.prompt << std::string(keptBytes.size() + unkept, '*') << std::flush;
            continue;
        }
        if (key < 0) return entry;
        const int ch = key & 0xff;
        if (ch == platform::key::kEnter || (ch == platform::key::kLineFeed && keys.lineFeedEnds)) {
            echo << std::endl;
            entry.complete = true;
            return entry;
        }
        if (ch == platform::key::kEndOfInput && keys.endOfInputKey) {
            if (entry.text.empty()) return entry;
            continue;
        }
        if (ch == platform::key::kBackspace) {
            // The last character goes whole, and with it its star. Keys typed
            // past the bound and then erased leave the entry over-long until
            // it is back within the bound.
            last.clear();
            if (unkept > 0) {
                --unkept;
            } else if (!keptBytes.empty()) {
                entry.text.resize(entry.text.size() - keptBytes.back());
                keptBytes.pop_back();
            } else {
                continue;
            }
            echo << "\b \b" << std::flush;
            continue;
        }
        if (ch == platform::key::kKillLine) {
            // The whole entry goes, as in a shell, and every star with it.
            std::string erase;
            for (std::size_t star = 0; star < keptBytes.size() + unkept; ++star) erase += "\b \b";
            entry.text.clear();
            keptBytes.clear();
            unkept = 0;
            last.clear();
            if (!erase.empty()) echo << erase << std::flush;
            continue;
        }
        const bool kept = entry.text.size() <= kMaxWord;
        if (continuesCharacter(keys.encoding, last, static_cast<unsigned char>(ch))) {
            last += static_cast<char>(ch);
            if (unkept == 0 && kept) {
                entry.text += static_cast<char>(ch);
                ++keptBytes.back();
            }
            continue;
        }
        last.assign(1, static_cast<char>(ch));
        if (unkept == 0 && kept) {
            entry.text += static_cast<char>(ch);
            keptBytes.push_back(1);
        } else {
            ++unkept;
        }
        // Flushed at once so that the star shows while the customer types.
        echo << '*' << std::flush;
    }
}

Entry keyboardEntry() { return keyboardEntry(std::cout, platform::openLine()); }

Entry keyboardEntry(std::ostream& echo, const std::string& prompt) {
    platform::beginKeys();
    EntryKeys keys;
    keys.endOfInputKey = true;
    // A line typed ahead while the terminal still took whole lines ends in
    // LF, not CR.
    keys.lineFeedEnds = true;
    keys.prompt = prompt;
    keys.encoding = platform::consoleEncoding();
    const Entry entry = maskedEntry(platform::readKey, echo, keys);
    if (!g_keysHeld) platform::endKeys();
    return entry;
}

namespace {

std::function<void()>& waitHook() {
    static std::function<void()> hook;
    return hook;
}

// Before a read: the hook, when the read would wait for the customer.
void beforeRead() {
    if (waitHook() && !platform::inputWaiting()) waitHook()();
}

}  // namespace

void onWait(std::function<void()> hook) { waitHook() = std::move(hook); }

void runWaitHook() {
    if (waitHook()) waitHook()();
}

Read wordOrExit(std::string& word, Blank blank) {
    beforeRead();
    Read r = readWord(std::cin, word, blank);
    if (r == Read::end) endOfInput();
    return r;
}

Read wholeNumberOrExit(int& value) {
    beforeRead();
    Read r = readWholeNumber(std::cin, value);
    if (r == Read::end) endOfInput();
    return r;
}

Read amountOrExit(decimal::Number& value) {
    beforeRead();
    Read r = readAmount(std::cin, value);
    if (r == Read::end) endOfInput();
    return r;
}

std::string passwordOrExit() {
    beforeRead();
    Entry entry;
    if (platform::stdinIsTerminal()) {
        // Keys come straight from the terminal; what is left of a typed line
        // stays for the next formatted read.
        entry = keyboardEntry();
    } else {
        // Scripted input: keys come from the same buffer as the formatted
        // reads, and a password ends at CR or at LF. The line end that closed
        // the previous answer would never reach the keys on a terminal, so it
        // is dropped here.
        const long pending = std::cin.iword(kLineEndPending);
        if (pending == kWordEnded && std::cin.peek() == '\r') std::cin.get();
        if (pending != 0 && std::cin.peek() == '\n') std::cin.get();
        EntryKeys keys;
        keys.lineFeedEnds = true;
        keys.encoding = platform::consoleEncoding();
        int last = 0;
        entry = maskedEntry(
            [&last] {
                int c = std::cin.get();
                last = c;
                return c == EOF ? -1 : c;
            },
            std::cout, keys);
        std::cin.iword(kLineEndPending) = last == '\r' ? kCrTaken : 0;
    }
    if (!entry.complete) endOfInput();
    return entry.text;
}

}  // namespace consoleInput
