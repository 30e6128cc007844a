// The message catalogue: every text the machine shows by code, in Chinese
// and in English (both UTF-8), with what the console does with it (a prompt
// stays on its line, an amount follows, a pause after it, a fatal text goes
// to standard error).
#pragma once

#include <string>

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
constexpr int kScreenError = 404;           // fatal, on standard error: the screen cannot be written
constexpr int kPressKeyToExit = 405;        // after a fatal text, when someone is at the terminal
constexpr int kBankMoved = 406;             // fatal, on standard error, + the database the bank moved into
}  // namespace msg

namespace catalogue {

// The text of message `code` in the language of the screens (language.h);
// null for a code the table does not hold (the banner 101 and the menu 104
// are drawn by the dialogue's printer).
const char* text(int code);

// Writes message `code` as its row says: its text, `extra` after it when the
// row takes an amount, a line end unless it is a prompt; on standard error
// when it is a fatal text. Returns once the text is out, and after the
// pause of `pauseMs` of the rows that pause (pause.h; only the dialogue shows
// those). A code the table does not hold writes nothing.
void show(int code, const std::string& extra, int pauseMs = 0);

}  // namespace catalogue
