// The console printer: every text the customer sees is shown through it by
// message code, in Chinese (GBK bytes) or, when the locale's language is
// English, in English (language.h); the platform layer fits the bytes to the
// console. Codes outside the catalogue show nothing.
#pragma once

#include <string>

// Shows message `index`; messages 107, 108, 110 and 403 append `extraInfo`.
// Returns only once the text is on the console, and after the 3000 ms pause
// of messages 108, 113, 117 and 303.
void printMsg(int index, std::string extraInfo);

// printMsg(index, "").
void printMsg(int index);

// printMsg(index, floatToString(extraInfo)).
void printMsg(int index, float extraInfo);

// An amount as text: %g with six significant digits ("1.23457e+06").
std::string floatToString(float data);

// The message codes.
namespace msg {
constexpr int kBanner = 101;                // clears the screen, draws the banner
constexpr int kAccountPrompt = 102;
constexpr int kPasswordPrompt = 103;
constexpr int kMenu = 104;                  // the six services, then the choice prompt
constexpr int kChoicePrompt = 105;
constexpr int kDepositPrompt = 106;
constexpr int kDeposited = 107;             // + the amount
constexpr int kBalance = 108;               // + the balance; pauses
constexpr int kWithdrawPrompt = 109;
constexpr int kWithdrawn = 110;             // + the amount
constexpr int kNewPasswordPrompt = 111;
constexpr int kRepeatPasswordPrompt = 112;
constexpr int kPasswordChanged = 113;       // pauses
constexpr int kTargetPrompt = 114;
constexpr int kTransferPrompt = 115;
constexpr int kTransferred = 116;
constexpr int kEjected = 117;               // pauses
constexpr int kBankBusy = 118;              // the bank lock has been waited for a few seconds
constexpr int kHintAccounts = 201;          // debug hints
constexpr int kHintDeposit = 203;
constexpr int kHintMenu = 204;
constexpr int kHintWithdraw = 205;
constexpr int kNoAccount = 301;             // errors
constexpr int kWrongPassword = 302;
constexpr int kConfiscated = 303;           // pauses
constexpr int kBadChoice = 304;             // then the choice prompt
constexpr int kShortBalance = 305;
constexpr int kPasswordsDiffer = 306;
constexpr int kAmountUnreadable = 307;      // not a number
constexpr int kAmountNegative = 308;        // below zero, "-0" included
constexpr int kAmountTooLarge = 309;        // the amount or a balance beyond the float range
constexpr int kAmountTooPrecise = 310;      // the amount or a balance needs more than six digits
constexpr int kCardKept = 311;              // the card of this number has been confiscated
constexpr int kAmountTooSmall = 312;        // the amount or a balance not zero, but too small for a float
constexpr int kPasswordEmpty = 313;         // an empty new password
constexpr int kOwnAccount = 320;            // a transfer to the card's own account
constexpr int kInputFileError = 401;        // fatal, on standard error
constexpr int kOutputFileError = 402;       // fatal, on standard error
constexpr int kBankFileError = 403;         // fatal, on standard error, + the file's name
}  // namespace msg
