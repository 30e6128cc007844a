// Formatted reads and masked entry, and the dialogue's use of them on
// standard input and the keyboard.
#include "consoleInput.h"

#include <cctype>
#include <iostream>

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

Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo, EntryKeys keys) {
    Entry entry{std::string(), false};
    std::size_t stars = 0;
    for (;;) {
        const int key = nextKey();
        if (key == platform::key::kResumed) {
            echo << keys.prompt << std::string(stars, '*') << std::flush;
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
            // A star stands for every key typed, kept or not: the text loses
            // a byte only when the key erased was one it kept, so that keys
            // typed past the bound and then erased leave the entry over-long
            // until it is back within the bound.
            if (stars > 0) {
                --stars;
                if (entry.text.size() > stars) entry.text.pop_back();
                echo << "\b \b" << std::flush;
            }
            continue;
        }
        if (entry.text.size() <= kMaxWord) entry.text += static_cast<char>(ch);
        // Flushed at once so that the star shows while the customer types.
        ++stars;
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
    const Entry entry = maskedEntry(platform::readKey, echo, keys);
    if (!g_keysHeld) platform::endKeys();
    return entry;
}

Read wordOrExit(std::string& word, Blank blank) {
    Read r = readWord(std::cin, word, blank);
    if (r == Read::end) endOfInput();
    return r;
}

Read wholeNumberOrExit(int& value) {
    Read r = readWholeNumber(std::cin, value);
    if (r == Read::end) endOfInput();
    return r;
}

Read amountOrExit(decimal::Number& value) {
    Read r = readAmount(std::cin, value);
    if (r == Read::end) endOfInput();
    return r;
}

std::string passwordOrExit() {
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
