// The bank folder shared by every teller machine (and the operator's tool):
// each posting reads the account files afresh, checks, writes and is done
// under the lock of its accounts (bankLock.h), held for milliseconds and never
// across a prompt.
#pragma once

#include <string>

#include "accountFile.h"
#include "bankEngine.h"
#include "decimal.h"

namespace bank::folder {

// Whether `cardNum` has an account that a transfer may credit.
bool accountExists(const std::string& cardNum);

// The postings on the account of the card in the machine, as bankEngine.h's
// Engine promises them. Each reads the file afresh, and on success writes it
// at once; one whose bank lock was lost before it wrote (lockStillHeld) is
// made again from its read. A file that has gone ends the process through
// the fatal input path; a failed write through the output path.
Outcome deposit(accountFile::Record& current, const decimal::Number& amount);
Outcome withdraw(accountFile::Record& current, const decimal::Number& amount);
// Both files are written together through a transfer record (intentRecord.h).
// A target whose file would outgrow the bound of accountFile::fits is refused
// as Outcome::tooLarge.
Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount);
// Replaces only the stored password; the balance is the file's.
PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword);
// Takes the file's balance (a balance query).
void refresh(accountFile::Record& current);
// Writes the account as its file stands now, in the machine's layout (a bare
// password stays bare: it gets its stored form at the next login).
void returnCard(accountFile::Record& current);

}  // namespace bank::folder
