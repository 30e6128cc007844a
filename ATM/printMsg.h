// The console printer: every text the customer sees is shown through it by
// message code. Texts are GBK bytes; the platform layer fits them to the
// console. Codes outside the catalogue show nothing.
#pragma once

#include <string>

// Shows message `index`; messages 107, 108 and 110 append `extraInfo`.
// Returns only once the text is on the console, and after the 3000 ms pause
// of messages 108, 113, 117 and 303.
void printMsg(int index, std::string extraInfo);

// printMsg(index, "").
void printMsg(int index);

// printMsg(index, floatToString(extraInfo)).
void printMsg(int index, float extraInfo);

// An amount as text: %g with six significant digits ("1.23457e+06").
std::string floatToString(float data);

// Error lines this system adds to the catalogue for amounts.
constexpr int kMsgAmountUnreadable = 307;  // not a number, or beyond the float range
constexpr int kMsgAmountNegative = 308;    // below zero
constexpr int kMsgAmountTooLarge = 309;    // would take a balance beyond the float range
constexpr int kMsgAmountTooPrecise = 310;  // the amount or a resulting balance needs more than six digits
constexpr int kMsgCardKept = 311;          // the card of this number has been confiscated
