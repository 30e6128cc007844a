// The teller dialogue: the card loop, the login, the service menu and the
// services. Every text goes through printMsg; accounts are reached only
// through `account`.
#include <cmath>

#include "function.h"
#include "printMsg.h"

using consoleInput::amountOrExit;
using consoleInput::wholeNumberOrExit;
using consoleInput::wordOrExit;

namespace {

// Reads an amount at `prompt` until one reads as a number of at least zero;
// the error line for anything else, then the prompt again.
float readNonNegativeAmount(int prompt) {
    for (;;) {
        printMsg(prompt);
        float amount = 0.0f;
        if (!amountOrExit(amount)) {
            printMsg(kMsgAmountUnreadable);
        } else if (amount < 0.0f) {
            printMsg(kMsgAmountNegative);
        } else {
            return amount;
        }
    }
}

// Whether a balance can take `amount` and stay a finite float.
bool staysFinite(float balance, float amount) { return std::isfinite(balance + amount); }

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
    for (;;) {
        printMsg(102);
        cardNum = wordOrExit();
        if (account::isAccountFileExist(cardNum)) break;
        printMsg(301);
    }
    account tmpAccount;
    int errPassTimes = 0;
    tmpAccount.fromFile(cardNum + ".txt");
    for (;;) {
        printMsg(103);
        std::string password = inputPassword();
        if (tmpAccount.checkPassword(password)) {
            curAccount = tmpAccount;
            functionShow();
            return;
        }
        printMsg(302);
        ++errPassTimes;
        if (errPassTimes >= 3) break;
    }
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
        while (!wholeNumberOrExit(n) || n < 1 || n > 6) printMsg(304);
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

void ATM::depositMoney() {
    printMsg(101);
    if (g_debug) printMsg(203);
    float tmp = 0.0f;
    for (;;) {
        tmp = readNonNegativeAmount(106);
        if (staysFinite(curAccount.queryMoney(), tmp)) break;
        printMsg(kMsgAmountTooLarge);
    }
    curAccount.addMoney(tmp);
    printMsg(107, tmp);
    printMsg(108, curAccount.queryMoney());
}

void ATM::withdrawMoney() {
    printMsg(101);
    if (g_debug) printMsg(205);
    float tmp = 0.0f;
    for (;;) {
        tmp = readNonNegativeAmount(109);
        if (curAccount.queryMoney() >= tmp) break;
        printMsg(305);
    }
    curAccount.minusMoney(tmp);
    printMsg(110, tmp);
    printMsg(108, curAccount.queryMoney());
}

void ATM::queryMoney() {
    printMsg(101);
    printMsg(108, curAccount.queryMoney());
}

bool ATM::changePassword() {
    printMsg(101);
    int errPassTimes = 0;
    for (;;) {
        printMsg(103);
        std::string password = inputPassword();
        if (curAccount.checkPassword(password)) break;
        printMsg(302);
        ++errPassTimes;
        if (errPassTimes >= 3) {
            lockAccount();
            return false;
        }
    }
    for (;;) {
        printMsg(111);
        std::string password = inputPassword();
        printMsg(112);
        std::string vPassword = inputPassword();
        if (password == vPassword) {
            curAccount.changePassword(password);
            break;
        }
        printMsg(306);
    }
    printMsg(113);
    return true;
}

void ATM::transferMoney() {
    printMsg(101);
    if (g_debug) printMsg(201);
    std::string cardNum;
    for (;;) {
        printMsg(114);
        cardNum = wordOrExit();
        if (account::isAccountFileExist(cardNum) && cardNum != curAccount.getCardNum()) break;
        printMsg(301);
    }
    const std::string fileName = cardNum + ".txt";
    account tmpAccount;
    tmpAccount.fromFile(fileName);
    float tmp = 0.0f;
    for (;;) {
        tmp = readNonNegativeAmount(115);
        if (curAccount.queryMoney() < tmp) {
            printMsg(305);
        } else if (!staysFinite(tmpAccount.queryMoney(), tmp)) {
            printMsg(kMsgAmountTooLarge);
        } else {
            break;
        }
    }
    curAccount.minusMoney(tmp);
    tmpAccount.addMoney(tmp);
    // Both sides are written together, so that no way out of the visit can
    // leave the credit without the debit.
    account::toFiles(curAccount, curAccount.getCardNum() + ".txt", tmpAccount, fileName);
    printMsg(116);
    printMsg(108, curAccount.queryMoney());
}

void ATM::getCardBack() {
    curAccount.toFile(curAccount.getCardNum() + ".txt");
    printMsg(101);
    printMsg(117);
}
