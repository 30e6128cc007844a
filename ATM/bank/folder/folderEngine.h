// The folder engine: the account files of the working directory, through
// the functions of bank.h.
#pragma once

#include "bankEngine.h"

namespace bank {

class FolderEngine : public Engine {
public:
    std::string name() const override;
    CardState openCard(const std::string& cardNum) override;
    Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore, account& into) override;
    bool accountExists(const std::string& cardNum) override;
    Outcome deposit(account& current, const decimal::Number& amount) override;
    Outcome withdraw(account& current, const decimal::Number& amount) override;
    Outcome transfer(account& current, const std::string& target, const decimal::Number& amount) override;
    void changePassword(account& current, const std::string& newPassword) override;
    void refresh(account& current) override;
    void returnCard(account& current) override;
};

}  // namespace bank
