// The folder engine: the bank folder of account files in the working
// directory, shared by every teller machine (and the operator's tool). Each
// posting reads the account files afresh, checks, writes and is done under
// the lock of its accounts (bankLock.h), held for milliseconds and never
// across a prompt.
#pragma once

#include "bankEngine.h"
#include "engineEntry.h"
#include "folderBooks.h"

namespace bank {

// The folder engine's entry for the engine choice: it serves an empty
// ATM_BANK, the account files of the working directory.
EngineEntry folderEntry();

class FolderEngine : public Engine {
public:
    // A folder whose export has not finished, or whose bank moved into a
    // database, is no bank: the fatal path.
    FolderEngine();
    std::string name() const override;
    Books* books() override;

    // The card at the login (cards.h).
    CardState openCard(const std::string& cardNum) override;
    Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                    accountFile::Record& into) override;

    // The postings (folderEngine.cpp) on the account of the card in the machine, as
    // bankEngine.h's Engine promises them. Each reads the file afresh, and
    // on success writes it at once; one whose bank lock was lost before it
    // wrote (lockStillHeld) is made again from its read. A file that has
    // gone ends the process through the fatal input path; a failed write
    // through the output path.
    bool accountExists(const std::string& cardNum) override;
    Outcome deposit(accountFile::Record& current, const decimal::Number& amount) override;
    Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) override;
    // Both files are written together through a transfer record
    // (intentRecord.h). A target whose file would outgrow the bound of
    // accountFile::fits is refused as Outcome::tooLarge.
    Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) override;
    // Replaces only the stored password; the balance is the file's.
    PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword) override;
    // Takes the file's balance (a balance query).
    void refresh(accountFile::Record& current) override;
    // Writes the account as its file stands now, in the machine's layout (a
    // bare password stays bare: it gets its stored form at the next login).
    void returnCard(accountFile::Record& current) override;

private:
    FolderBooks books_;
};

}  // namespace bank
