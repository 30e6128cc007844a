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
                printMsg(kMsgAmountNegative);
                break;
            case Read::imprecise:
                printMsg(kMsgAmountTooPrecise);
                break;
            default:
                printMsg(kMsgAmountUnreadable);
                break;
        }
    }
}

// The error line of a refused posting.
int refusalMessage(bank::Outcome outcome) {
    switch (outcome) {
        case bank::Outcome::notCovered:
            return 305;
        case bank::Outcome::tooLarge:
            return kMsgAmountTooLarge;
        default:
            return kMsgAmountTooPrecise;
    }
}

// The password of `holder` with three tries, at login and in the password
// change alike: prompt 103, and 302 after each wrong try.
bool passwordWithinThreeTries(account& holder, std::string (*entry)()) {
    for (int errPassTimes = 0; errPassTimes < 3; ++errPassTimes) {
        printMsg(103);
        const std::string password = entry();
        if (!consoleInput::isOverlong(password) && holder.checkPassword(password)) return true;
        printMsg(302);
    }
    return false;
}

}  // namespace

void ATM::start() {
    stopFlag = false;
    while (!stopFlag) welcome();
}

void ATM::welcome() {
    printMsg(101);
    loadAccount();
}

void ATM::loadAccount() {
    if (g_debug) printMsg(201);
    std::string cardNum;
    account tmpAccount;
    for (;;) {
        printMsg(102);
        if (consoleInput::wordOrExit(cardNum) == Read::ok) {
            const bank::CardState state = bank::openCard(cardNum, tmpAccount);
            if (state == bank::CardState::ok) break;
            if (state == bank::CardState::kept) {
                printMsg(kMsgCardKept);
                continue;
            }
        }
        printMsg(301);
    }
    if (passwordWithinThreeTries(tmpAccount, inputPassword)) {
        curAccount = tmpAccount;
        functionShow();
        return;
    }
    bank::keepCard(tmpAccount.getCardNum());
    lockAccount();
}

void ATM::lockAccount() { printMsg(303); }

bool ATM::checkPassword(std::string pwd) { return curAccount.checkPassword(pwd); }

void ATM::functionShow() {
    for (;;) {
        printMsg(101);
        if (g_debug) printMsg(204);
        printMsg(104);
        int n = 0;
        while (consoleInput::wholeNumberOrExit(n) != Read::ok || n < 1 || n > 6) printMsg(304);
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
    printMsg(101);
    if (g_debug) printMsg(203);
    decimal::Number tmp;
    for (;;) {
        tmp = readAmount(106);
        const bank::Outcome outcome = bank::deposit(curAccount, tmp);
        if (outcome == bank::Outcome::done) break;
        printMsg(refusalMessage(outcome));
    }
    printMsg(107, decimal::toFloat(tmp));
    printMsg(108, curAccount.queryMoney());
}

void ATM::withdrawMoney() {
    printMsg(101);
    if (g_debug) printMsg(205);
    decimal::Number tmp;
    for (;;) {
        tmp = readAmount(109);
        const bank::Outcome outcome = bank::withdraw(curAccount, tmp);
        if (outcome == bank::Outcome::done) break;
        printMsg(refusalMessage(outcome));
    }
    printMsg(110, decimal::toFloat(tmp));
    printMsg(108, curAccount.queryMoney());
}

void ATM::queryMoney() {
    bank::refresh(curAccount);
    printMsg(101);
    printMsg(108, curAccount.queryMoney());
}

bool ATM::changePassword() {
    printMsg(101);
    if (!passwordWithinThreeTries(curAccount, inputPassword)) {
        bank::keepCard(curAccount.getCardNum());
        lockAccount();
        return false;
    }
    std::string password;
    for (;;) {
        printMsg(111);
        password = inputPassword();
        printMsg(112);
        const std::string vPassword = inputPassword();
        if (password == vPassword && !consoleInput::isOverlong(password)) break;
        printMsg(306);
    }
    bank::changePassword(curAccount, password);
    printMsg(113);
    return true;
}

void ATM::transferMoney() {
    printMsg(101);
    if (g_debug) printMsg(201);
    std::string cardNum;
    for (;;) {
        printMsg(114);
        if (consoleInput::wordOrExit(cardNum) == Read::ok && cardNum != curAccount.getCardNum() &&
            bank::accountExists(cardNum)) {
            break;
        }
        printMsg(301);
    }
    decimal::Number tmp;
    for (;;) {
        tmp = readAmount(115);
        const bank::Outcome outcome = bank::transfer(curAccount, cardNum, tmp);
        if (outcome == bank::Outcome::done) break;
        printMsg(refusalMessage(outcome));
    }
    printMsg(116);
    printMsg(108, curAccount.queryMoney());
}

void ATM::getCardBack() {
    bank::returnCard(curAccount);
    printMsg(101);
    printMsg(117);
}
