// Each call forwards to its namesake in bank.h or cards.h.
#include "folderEngine.h"

#include "bankText.h"
#include "cards.h"

namespace bank {

std::string FolderEngine::name() const { return language::pick(bankText::kFolder); }

CardState FolderEngine::openCard(const std::string& cardNum) { return bank::openCard(cardNum); }

Try FolderEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, account& into) {
    return bank::tryPassword(cardNum, typed, wrongBefore, into);
}

bool FolderEngine::accountExists(const std::string& cardNum) { return bank::accountExists(cardNum); }

Outcome FolderEngine::deposit(account& current, const decimal::Number& amount) { return bank::deposit(current, amount); }

Outcome FolderEngine::withdraw(account& current, const decimal::Number& amount) {
    return bank::withdraw(current, amount);
}

Outcome FolderEngine::transfer(account& current, const std::string& target, const decimal::Number& amount) {
    return bank::transfer(current, target, amount);
}

void FolderEngine::changePassword(account& current, const std::string& newPassword) {
    bank::changePassword(current, newPassword);
}

void FolderEngine::refresh(account& current) { bank::refresh(current); }

void FolderEngine::returnCard(account& current) { bank::returnCard(current); }

}  // namespace bank
