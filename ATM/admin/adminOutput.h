// The lines atm_admin writes: its own texts in the language of the screens,
// fitted to the console, and bytes typed by the operator or found in the bank
// (numbers, file names, amounts), written as they are.
#pragma once

#include <initializer_list>
#include <string>

#include "language.h"

namespace adminOutput {

// A piece of a line: one of the tool's texts (`text` true: Chinese or English,
// fitted to the console), or bytes as they are.
struct Piece {
    bool text;
    std::string bytes;
};
inline Piece zh(const language::Text& text) { return {true, language::pick(text)}; }
inline Piece as(const std::string& bytes) { return {false, bytes}; }

// Writes the pieces and a line end to standard output, or to standard error.
void writeLine(bool toError, std::initializer_list<Piece> pieces);

// One line on standard output.
inline void say(std::initializer_list<Piece> pieces) { writeLine(false, pieces); }

// One line on standard error; the exit status of a refused command (1).
int refuse(std::initializer_list<Piece> pieces);

}  // namespace adminOutput
