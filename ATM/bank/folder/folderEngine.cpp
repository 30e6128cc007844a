// Each call forwards to its namesake in bank.h or cards.h, which keep the
// contract of bankEngine.h on the account files.
#include "folderEngine.h"

#include "folderBooks.h"

#include "bankText.h"
#include "bank.h"
#include "cards.h"
#include "bankLock.h"

namespace bank {

namespace {

std::unique_ptr<Engine> openFolder(const std::string&, bool) { return std::unique_ptr<Engine>(new FolderEngine()); }
std::unique_ptr<Books> openFolderBooks() { return std::unique_ptr<Books>(new FolderBooks()); }

}  // namespace

EngineEntry folderEntry() { return {"folder", {}, bankText::kFolder, openFolder, openFolderBooks}; }

FolderEngine::FolderEngine() {
    folder::refuseUnfinishedExport();
    folder::refuseMovedBank();
}

std::string FolderEngine::name() const { return language::pick(bankText::kFolder); }

CardState FolderEngine::openCard(const std::string& cardNum) { return folder::openCard(cardNum); }

Try FolderEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, accountFile::Record& into) {
    return folder::tryPassword(cardNum, typed, wrongBefore, into);
}

bool FolderEngine::accountExists(const std::string& cardNum) { return folder::accountExists(cardNum); }

Outcome FolderEngine::deposit(accountFile::Record& current, const decimal::Number& amount) { return folder::deposit(current, amount); }

Outcome FolderEngine::withdraw(accountFile::Record& current, const decimal::Number& amount) {
    return folder::withdraw(current, amount);
}

Outcome FolderEngine::transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) {
    return folder::transfer(current, target, amount);
}

PasswordChange FolderEngine::changePassword(accountFile::Record& current, const std::string& newPassword) {
    return folder::changePassword(current, newPassword);
}

void FolderEngine::refresh(accountFile::Record& current) { folder::refresh(current); }

void FolderEngine::returnCard(accountFile::Record& current) { folder::returnCard(current); }
Books* FolderEngine::books() { return &books_; }

}  // namespace bank
