// Console input: the formatted reads of account numbers, choices and amounts
// (one white-space-separated word each, so answers typed ahead on one line
// are taken by the following prompts), and the masked password entry.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace consoleInput {

enum class Read {
    ok,       // a value was read
    invalid,  // the next word is not such a value; it has been discarded
    end,      // end of input or a read error
};

// Skips white space and reads one word.
Read readWord(std::istream& in, std::string& word);

// Skips white space and reads a whole number (optional sign, digits) that
// fits an int. What follows it on the line stays in the stream.
Read readWholeNumber(std::istream& in, int& value);

// Skips white space and reads a decimal number (optional sign, digits with
// an optional point, optional exponent) that lies within the float range.
Read readAmount(std::istream& in, float& value);

// The result of a masked entry: the text typed, and whether Enter ended it
// (false: the keys ran out first).
struct Entry {
    std::string text;
    bool complete;
};

// Masked entry from a source of keys (-1 when they run out): each key is
// stored and echoed as "*"; Backspace (8) erases the last byte and echoes
// "\b \b"; Enter (13) ends the entry with a line end.
Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo);

// The dialogue's reads from standard input and the keyboard. At end of input
// each ends the program: a line end, exit status 0, nothing written.
std::string wordOrExit();
bool wholeNumberOrExit(int& value);  // false: not a whole number (word discarded)
bool amountOrExit(float& value);     // false: not an amount (word discarded)
std::string passwordOrExit();

// Ends the program at the end of its input.
[[noreturn]] void endOfInput();

}  // namespace consoleInput
