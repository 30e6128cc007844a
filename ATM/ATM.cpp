// The teller dialogue: the card loop, the login, the service menu and the
// services. Every text goes through printMsg; accounts are reached only
// through `account`.
#include "bank.h"
#include "function.h"
#include "printMsg.h"

using consoleInput::Read;

namespace {

// Reads an amount at `prompt` until one is a number of at least zero with at
// most six significant digits; the error line for anything else, then the
// prompt again.
decimal::Number readAmount(int prompt) {
    for (;;) {
        printMsg(prompt);
        decimal::Number amount;
        switch (consoleInput::amountOrExit(amount)) {
            case Read::ok:
                return amount;
            case Read::negative:
                printMsg(msg::kAmountNegative);
                break;
            case Read::imprecise:
                printMsg(msg::kAmountTooPrecise);
                break;
            default:
                printMsg(msg::kAmountUnreadable);
                break;
        }
    }
}

int refusalMessage(bank::Outcome outcome);

// Reads amounts at `prompt` until `post` takes one: the amount posted. A
// refused posting shows its error line, then the prompt again.
template <typename Post>
decimal::Number amountPosted(int prompt, Post post) {
    for (;;) {
        const decimal::Number amount = readAmount(prompt);
        const bank::Outcome outcome = post(amount);
        if (outcome == bank::Outcome::done) return amount;
        printMsg(refusalMessage(outcome));
    }
}

// The error line of a refused posting.
int refusalMessage(bank::Outcome outcome) {
    switch (outcome) {
        case bank::Outcome::notCovered:
            return msg::kShortBalance;
        case bank::Outcome::tooLarge:
            return msg::kAmountTooLarge;
        default:
            return msg::kAmountTooPrecise;
    }
}

// The password of `holder` with three tries, at login and in the password
// change alike: prompt 103, and 302 after each wrong try.
bool passwordWithinThreeTries(account& holder, std::string (*entry)()) {
    for (int errPassTimes = 0; errPassTimes < 3; ++errPassTimes) {
        printMsg(msg::kPasswordPrompt);
        const std::string password = entry();
        if (!consoleInput::isOverlong(password) && holder.checkPassword(password)) return true;
        printMsg(msg::kWrongPassword);
    }
    return false;
}

}  // namespace

void ATM::start() {
    stopFlag = false;
    while (!stopFlag) welcome();
}

void ATM::welcome() {
    printMsg(msg::kBanner);
    loadAccount();
}

void ATM::loadAccount() {
    if (g_debug) printMsg(msg::kHintAccounts);
    std::string cardNum;
    account tmpAccount;
    for (;;) {
        printMsg(msg::kAccountPrompt);
        if (consoleInput::wordOrExit(cardNum) == Read::ok) {
            const bank::CardState state = bank::openCard(cardNum, tmpAccount);
            if (state == bank::CardState::ok) break;
            if (state == bank::CardState::kept) {
                printMsg(msg::kCardKept);
                continue;
            }
        }
        printMsg(msg::kNoAccount);
    }
    if (passwordWithinThreeTries(tmpAccount, inputPassword)) {
        curAccount = tmpAccount;
        functionShow();
        return;
    }
    bank::keepCard(tmpAccount.getCardNum());
    lockAccount();
}

void ATM::lockAccount() { printMsg(msg::kConfiscated); }

bool ATM::checkPassword(std::string pwd) { return curAccount.checkPassword(pwd); }

void ATM::functionShow() {
    for (;;) {
        printMsg(msg::kBanner);
        if (g_debug) printMsg(msg::kHintMenu);
        printMsg(msg::kMenu);
        int n = 0;
        while (consoleInput::wholeNumberOrExit(n) != Read::ok || n < 1 || n > 6) printMsg(msg::kBadChoice);
        switch (n) {
            case 1:
                depositMoney();
                break;
            case 2:
                withdrawMoney();
                break;
            case 3:
                queryMoney();
                break;
            case 4:
                transferMoney();
                break;
            case 5:
                if (!changePassword()) return;
                break;
            default:
                getCardBack();
                return;
        }
    }
}

// Each posting reaches the account file before its confirmation is shown.
void ATM::depositMoney() {
    printMsg(msg::kBanner);
    if (g_debug) printMsg(msg::kHintDeposit);
    const decimal::Number tmp =
        amountPosted(msg::kDepositPrompt, [this](const decimal::Number& a) { return bank::deposit(curAccount, a); });
    printMsg(msg::kDeposited, decimal::toFloat(tmp));
    printMsg(msg::kBalance, curAccount.queryMoney());
}

void ATM::withdrawMoney() {
    printMsg(msg::kBanner);
    if (g_debug) printMsg(msg::kHintWithdraw);
    const decimal::Number tmp =
        amountPosted(msg::kWithdrawPrompt, [this](const decimal::Number& a) { return bank::withdraw(curAccount, a); });
    printMsg(msg::kWithdrawn, decimal::toFloat(tmp));
    printMsg(msg::kBalance, curAccount.queryMoney());
}

void ATM::queryMoney() {
    bank::refresh(curAccount);
    printMsg(msg::kBanner);
    printMsg(msg::kBalance, curAccount.queryMoney());
}

bool ATM::changePassword() {
    printMsg(msg::kBanner);
    if (!passwordWithinThreeTries(curAccount, inputPassword)) {
        bank::keepCard(curAccount.getCardNum());
        lockAccount();
        return false;
    }
    std::string password;
    for (;;) {
        printMsg(msg::kNewPasswordPrompt);
        password = inputPassword();
        printMsg(msg::kRepeatPasswordPrompt);
        const std::string vPassword = inputPassword();
        if (password == vPassword && !consoleInput::isOverlong(password)) break;
        printMsg(msg::kPasswordsDiffer);
    }
    bank::changePassword(curAccount, password);
    printMsg(msg::kPasswordChanged);
    return true;
}

void ATM::transferMoney() {
    printMsg(msg::kBanner);
    if (g_debug) printMsg(msg::kHintAccounts);
    std::string cardNum;
    for (;;) {
        printMsg(msg::kTargetPrompt);
        if (consoleInput::wordOrExit(cardNum) == Read::ok && cardNum != curAccount.getCardNum() &&
            bank::accountExists(cardNum)) {
            break;
        }
        printMsg(msg::kNoAccount);
    }
    amountPosted(msg::kTransferPrompt,
                 [this, &cardNum](const decimal::Number& a) { return bank::transfer(curAccount, cardNum, a); });
    printMsg(msg::kTransferred);
    printMsg(msg::kBalance, curAccount.queryMoney());
}

void ATM::getCardBack() {
    bank::returnCard(curAccount);
    printMsg(msg::kBanner);
    printMsg(msg::kEjected);
}
