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

// Set when the last read from a scripted standard input left the line end
// that closed it (after a word, or after a password ended by CR). A terminal
// would never hand that line end to the next password entry.
bool g_lineEndPending = false;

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

Read readWord(std::istream& in, std::string& word) {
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
    g_lineEndPending = true;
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
    Read r = readWord(in, word);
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
    for (;;) {
        int key = nextKey();
        if (key < 0) return entry;
        char ch = static_cast<char>(key & 0xff);
        if (ch == 13 || (ch == 10 && keys.lineFeedEnds)) {
            echo << std::endl;
            entry.complete = true;
            return entry;
        }
        if (ch == 4 && keys.endOfInputKey && entry.text.empty()) return entry;
        if (ch == 8) {
            if (!entry.text.empty()) {
                entry.text.pop_back();
                echo << "\b \b" << std::flush;
            }
            continue;
        }
        if (entry.text.size() <= kMaxWord) entry.text += ch;
        // Flushed at once so that the star shows while the customer types.
        echo << '*' << std::flush;
    }
}

Read wordOrExit(std::string& word) {
    Read r = readWord(std::cin, word);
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
        // stays for the next formatted read. A line typed ahead while the
        // terminal still took whole lines ends in LF, not CR.
        platform::beginKeys();
        EntryKeys keys;
        keys.endOfInputKey = true;
        keys.lineFeedEnds = true;
        entry = maskedEntry(platform::readKey, std::cout, keys);
        if (!g_keysHeld) platform::endKeys();
    } else {
        // Scripted input: keys come from the same buffer as the formatted
        // reads, and a password ends at CR or at LF. The line end that closed
        // the previous answer would never reach the keys on a terminal, so it
        // is dropped here.
        if (g_lineEndPending) {
            if (std::cin.peek() == '\r') std::cin.get();
            if (std::cin.peek() == '\n') std::cin.get();
        }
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
        g_lineEndPending = last == '\r';
    }
    if (!entry.complete) endOfInput();
    return entry.text;
}

}  // namespace consoleInput
