// The folder engine: the account files of the working directory, through
// the functions of bank.h.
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
    CardState openCard(const std::string& cardNum) override;
    Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into) override;
    bool accountExists(const std::string& cardNum) override;
    Outcome deposit(accountFile::Record& current, const decimal::Number& amount) override;
    Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) override;
    Outcome transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) override;
    PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword) override;
    void refresh(accountFile::Record& current) override;
    void returnCard(accountFile::Record& current) override;
    Books* books() override;

private:
    FolderBooks books_;
};

}  // namespace bank
