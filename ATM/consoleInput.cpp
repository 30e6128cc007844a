// Formatted reads and masked entry, and the dialogue's use of them on
// standard input and the keyboard.
#include "consoleInput.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "platform.h"

namespace consoleInput {
namespace {

bool isSpace(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Skips white space; false when the input ends first.
bool skipSpace(std::istream& in) {
    for (;;) {
        int c = in.peek();
        if (c == EOF) return false;
        if (!isSpace(c)) return true;
        in.get();
    }
}

// Discards the rest of the current word.
void discardWord(std::istream& in) {
    for (int c = in.peek(); c != EOF && !isSpace(c); c = in.peek()) in.get();
    in.clear(in.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
}

// Takes the next character when `accept` likes it.
template <typename Pred>
bool take(std::istream& in, std::string& into, Pred accept) {
    int c = in.peek();
    if (c == EOF || !accept(c)) return false;
    into += static_cast<char>(in.get());
    return true;
}

bool isSign(int c) { return c == '+' || c == '-'; }

// Lets the next read see what follows a number that ended the input.
void keepStreamUsable(std::istream& in) { in.clear(in.rdstate() & ~std::ios::failbit); }

}  // namespace

Read readWord(std::istream& in, std::string& word) {
    if (!skipSpace(in)) return Read::end;
    std::string text;
    for (int c = in.peek(); c != EOF && !isSpace(c); c = in.peek()) text += static_cast<char>(in.get());
    keepStreamUsable(in);
    word = text;
    return Read::ok;
}

Read readWholeNumber(std::istream& in, int& value) {
    if (!skipSpace(in)) return Read::end;
    std::string text;
    take(in, text, isSign);
    bool digits = false;
    while (take(in, text, isDigit)) digits = true;
    keepStreamUsable(in);
    if (!digits) {
        discardWord(in);
        return Read::invalid;
    }
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) {
        discardWord(in);
        return Read::invalid;
    }
    value = static_cast<int>(parsed);
    return Read::ok;
}

Read readAmount(std::istream& in, float& value) {
    if (!skipSpace(in)) return Read::end;
    std::string text;
    take(in, text, isSign);
    bool digits = false;
    while (take(in, text, isDigit)) digits = true;
    if (take(in, text, [](int c) { return c == '.'; })) {
        while (take(in, text, isDigit)) digits = true;
    }
    bool complete = digits;
    if (digits && take(in, text, [](int c) { return c == 'e' || c == 'E'; })) {
        take(in, text, isSign);
        bool exponentDigits = false;
        while (take(in, text, isDigit)) exponentDigits = true;
        complete = exponentDigits;
    }
    keepStreamUsable(in);
    if (!complete) {
        discardWord(in);
        return Read::invalid;
    }
    double parsed = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max()) {
        discardWord(in);
        return Read::invalid;
    }
    value = static_cast<float>(parsed);
    return Read::ok;
}

Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo) {
    Entry entry{std::string(), false};
    for (;;) {
        int key = nextKey();
        if (key < 0) return entry;
        char ch = static_cast<char>(key & 0xff);
        if (ch == 13) {
            echo << std::endl;
            entry.complete = true;
            return entry;
        }
        if (ch == 8) {
            if (!entry.text.empty()) {
                entry.text.pop_back();
                echo << "\b \b" << std::flush;
            }
            continue;
        }
        entry.text += ch;
        // Flushed at once so that the star shows while the customer types.
        echo << '*' << std::flush;
    }
}

std::string wordOrExit() {
    std::string word;
    if (readWord(std::cin, word) == Read::end) endOfInput();
    return word;
}

bool wholeNumberOrExit(int& value) {
    Read r = readWholeNumber(std::cin, value);
    if (r == Read::end) endOfInput();
    return r == Read::ok;
}

bool amountOrExit(float& value) {
    Read r = readAmount(std::cin, value);
    if (r == Read::end) endOfInput();
    return r == Read::ok;
}

std::string passwordOrExit() {
    Entry entry;
    if (platform::stdinIsTerminal()) {
        // Keys come straight from the terminal; what is left of a typed line
        // stays for the next formatted read.
        platform::beginKeys();
        entry = maskedEntry(platform::readKey, std::cout);
        platform::endKeys();
    } else {
        // Scripted input: keys come from the same buffer as the formatted
        // reads. The line end that closed the previous answer would never
        // reach the keys on a terminal, so it is dropped here.
        if (std::cin.peek() == '\n') {
            std::cin.get();
        } else if (std::cin.peek() == '\r') {
            std::cin.get();
            if (std::cin.peek() == '\n') {
                std::cin.get();
            } else {
                std::cin.unget();
            }
        }
        entry = maskedEntry(
            [] {
                int c = std::cin.get();
                return c == EOF ? -1 : c;
            },
            std::cout);
    }
    if (!entry.complete) endOfInput();
    return entry.text;
}

}  // namespace consoleInput
