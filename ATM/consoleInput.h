// Console input: the formatted reads of account numbers, choices and amounts
// (one white-space-separated word each, so answers typed ahead on one line
// are taken by the following prompts), and the masked password entry.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "decimal.h"

namespace consoleInput {

// No word or password longer than this is kept: it is refused whole.
constexpr std::size_t kMaxWord = 1024;

enum class Read {
    ok,          // a value was read
    invalid,     // the word is not such a value (or longer than kMaxWord); it has been discarded
    end,         // end of input or a read error
    negative,    // an amount written with a minus sign ("-0" too)
    imprecise,   // an amount of more than six significant digits
    tooLarge,    // an amount beyond the float range
    tooSmall,    // an amount not zero, but too small for a float
};

// Skips white space and reads one word of at most kMaxWord bytes.
Read readWord(std::istream& in, std::string& word);

// Reads a word that is wholly a whole number (optional sign, digits) fitting
// an int.
Read readWholeNumber(std::istream& in, int& value);

// Reads a word that is wholly a decimal number (optional sign, digits with an
// optional point, optional exponent) within the float range, of at most six
// significant digits, and not negative. The refusals are told in that order:
// not a number, negative, too precise, then out of the float range.
Read readAmount(std::istream& in, decimal::Number& value);

// The result of a masked entry: the text typed, and whether an end key ended
// it (false: the keys ran out, or end of input was typed on an empty entry).
struct Entry {
    std::string text;
    bool complete;
};

// Which keys end a masked entry.
struct EntryKeys {
    bool lineFeedEnds = false;  // LF ends it like CR (keys from a pipe)
    bool endOfInputKey = false; // key 4 (Ctrl-D) on an empty entry is end of input
};

// Masked entry from a source of keys (-1 when they run out): each key is
// stored and echoed as "*"; Backspace (8) erases the last byte and echoes
// "\b \b"; Enter (13) ends the entry with a line end. Keys beyond kMaxWord + 1
// bytes are echoed but not kept, so an over-long entry is kMaxWord + 1 bytes.
Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo, EntryKeys keys = EntryKeys());

// Whether a password entry was longer than any password may be.
inline bool isOverlong(const std::string& password) { return password.size() > kMaxWord; }

// The dialogue's reads from standard input and the keyboard. At end of input
// each ends the program: a line end, exit status 0.
Read wordOrExit(std::string& word);  // ok or invalid (too long)
Read wholeNumberOrExit(int& value);
Read amountOrExit(decimal::Number& value);
std::string passwordOrExit();

// At a terminal, keeps it in single-key mode without echo from now until
// releaseKeys, across password entries and the work between them, so that
// keys typed while the machine is busy are never shown in clear.
void holdKeys();
void releaseKeys();

// Ends the program at the end of its input.
[[noreturn]] void endOfInput();

}  // namespace consoleInput
