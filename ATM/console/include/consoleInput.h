// Console input: the formatted reads of account numbers, choices and amounts
// (one white-space-separated word each, so answers typed ahead on one line
// are taken by the following prompts), and the masked password entry.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "decimal.h"
#include "platform.h"
#include "storedPassword.h"

namespace consoleInput {

// No word or password longer than this is kept: it is refused whole. The
// bound is the longest password's (storedPassword.h).
constexpr std::size_t kMaxWord = storedPassword::kMaxLength;

enum class Read {
    ok,          // a value was read
    invalid,     // the word is not such a value (or longer than kMaxWord); it has been discarded
    end,         // end of input or a read error
    negative,    // an amount written with a minus sign ("-0" too)
    imprecise,   // an amount of more than six significant digits
    tooLarge,    // an amount beyond the float range
    tooSmall,    // an amount not zero, but too small for a float
    empty,       // an empty line (Enter alone): the customer goes back
};

// What a read makes of a line with no word on it.
enum class Blank {
    skipped,  // passed over, like any white space: the read waits for a word
    answers,  // an empty line is the answer Read::empty. The line end that
              // closed the previous answer on this stream is not one, nor
              // are spaces and tabs. CR LF, LF and a lone CR each end a line.
};

// Skips white space and reads one word of at most kMaxWord bytes; with
// Blank::answers an empty line is answered instead (consumed).
Read readWord(std::istream& in, std::string& word, Blank blank = Blank::skipped);

// Reads a word that is wholly a whole number (optional sign, digits) fitting
// an int.
Read readWholeNumber(std::istream& in, int& value);

// Reads a word that is wholly a decimal number (optional sign, digits with an
// optional point, optional exponent) within the float range, of at most six
// significant digits, and not negative; an empty line is Read::empty. The
// refusals are told in that order: not a number, negative, too precise, then
// out of the float range.
Read readAmount(std::istream& in, decimal::Number& value);

// The result of a masked entry: the text typed, and whether an end key ended
// it (false: the keys ran out, or end of input was typed on an empty entry).
struct Entry {
    std::string text;
    bool complete;
};

// Which keys end a masked entry, and what is drawn again after a stop.
struct EntryKeys {
    bool lineFeedEnds = false;   // LF ends it like CR (keys from a pipe)
    bool endOfInputKey = false;  // the end-of-input key (Ctrl-D) ends input on
                                 // an empty entry and is ignored on any other
    std::string prompt;          // written again before the stars on key::kResumed
    // How the keys' bytes make characters: each character is one star, and
    // Backspace erases it whole.
    platform::Encoding encoding = platform::Encoding::utf8;
};

// Whether `byte` continues the character whose bytes so far are `soFar` in
// `encoding` (false when `soFar` is empty or already whole, or the byte
// cannot follow: it then begins a character of its own).
bool continuesCharacter(platform::Encoding encoding, const std::string& soFar, unsigned char byte);

// Masked entry from a source of keys (platform.h's key names; key::kNone when
// they run out): each key's byte is stored as it comes, in the console's
// encoding, and each character is echoed as one "*"; Backspace erases the
// last character, all its bytes, and echoes "\b \b"; the kill key (Ctrl-U)
// erases the whole entry, "\b \b" for each of its stars; Enter ends the entry
// with a line end; key::kResumed draws the prompt and the stars again. Bytes
// beyond kMaxWord + 1 are not kept (their characters are still echoed), so
// an over-long entry is kMaxWord + 1 bytes; Backspace erases their stars
// first, and the entry is over-long until no more than kMaxWord bytes stand.
Entry maskedEntry(const std::function<int()>& nextKey, std::ostream& echo, EntryKeys keys = EntryKeys());

// Masked entry from the terminal on standard input, after a prompt already
// written with platform::writeOut: single keys without echo, Ctrl-D ends
// input only on an empty entry, and after Ctrl-Z and fg the prompt and the
// stars are drawn again. The terminal gets its settings back afterwards,
// unless holdKeys holds it.
Entry keyboardEntry();
// The same with the stars on `echo`, and `prompt` drawn again after a stop.
Entry keyboardEntry(std::ostream& echo, const std::string& prompt);

// The bank's moment while the customer is asked: `hook` runs before each of
// the dialogue's reads below that would wait (nothing is typed ahead,
// platform::inputWaiting), and once when the input has ended, before the
// program ends. An empty hook runs nothing.
void onWait(std::function<void()> hook);
// Runs the hook now (the end of input's).
void runWaitHook();

// The dialogue's reads from standard input and the keyboard. At end of input
// each ends the program: a line end, exit status 0.
Read wordOrExit(std::string& word, Blank blank = Blank::skipped);  // ok, invalid (too long) or empty
Read wholeNumberOrExit(int& value);
Read amountOrExit(decimal::Number& value);  // Read::empty on an empty line
std::string passwordOrExit();

// At a terminal, keeps it in single-key mode without echo from now until
// releaseKeys, across password entries and the work between them, so that
// keys typed while the machine is busy are never shown in clear.
void holdKeys();
void releaseKeys();

// Ends the program at the end of its input.
[[noreturn]] void endOfInput();

}  // namespace consoleInput
