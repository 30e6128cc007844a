// The teller dialogue: the card loop, the login, the service menu and the
// services. Every text goes through printMsg; the dialogue holds accounts
// only as `account` values, whose records the bank's engine reads and
// updates in each call.
#include <functional>
#include <optional>

#include "function.h"

using consoleInput::Read;

namespace {

// Reads an amount at `prompt` until one is a number of at least zero with at
// most six significant digits in the float range; the error line for
// anything else, then the prompt again. False when the customer answers with
// an empty line.
bool askAmount(int prompt, decimal::Number& amount) {
    for (;;) {
        printMsg(prompt);
        switch (consoleInput::amountOrExit(amount)) {
            case Read::ok:
                return true;
            case Read::empty:
                return false;
            case Read::negative:
                printMsg(msg::kAmountNegative);
                break;
            case Read::imprecise:
                printMsg(msg::kAmountTooPrecise);
                break;
            case Read::tooLarge:
                printMsg(msg::kAmountTooLarge);
                break;
            case Read::tooSmall:
                printMsg(msg::kAmountTooSmall);
                break;
            default:
                printMsg(msg::kAmountUnreadable);
                break;
        }
    }
}

// The error line of a refused posting.
int refusalMessage(bank::Outcome outcome) {
    switch (outcome) {
        case bank::Outcome::notCovered:
            return msg::kShortBalance;
        case bank::Outcome::tooLarge:
            return msg::kAmountTooLarge;
        case bank::Outcome::tooSmall:
            return msg::kAmountTooSmall;
        default:
            return msg::kAmountTooPrecise;
    }
}

// What became of the amounts asked for a posting.
enum class Asked {
    posted,
    back,      // the customer answered with an empty line
    cardKept,  // the card was kept on another machine meanwhile
};

// Reads amounts at `prompt` until the bank takes one through `post`, which
// is `amount`. A refused posting shows its error line, then the prompt
// again; nothing is posted when the customer answers with an empty line, or
// when the card has been kept meanwhile (the visit then ends).
Asked amountPosted(int prompt, const std::function<bank::Outcome(const decimal::Number&)>& post,
                   decimal::Number& amount) {
    for (;;) {
        if (!askAmount(prompt, amount)) return Asked::back;
        const bank::Outcome outcome = post(amount);
        if (outcome == bank::Outcome::done) return Asked::posted;
        if (outcome == bank::Outcome::cardKept) return Asked::cardKept;
        printMsg(refusalMessage(outcome));
    }
}

// Password tries on the card `cardNum` (prompt 103, and 302 after each wrong
// one) until one is right, the card is confiscated (the third wrong try in a
// row, here or counted on every machine), or it is kept or gone meanwhile.
// An empty entry is no try: no password can be empty, so it is the
// customer's way back, answered with no value (the wrong tries already
// counted stay counted in the bank). The terminal stays without echo
// throughout.
std::optional<bank::Try> passwordTries(bank::Engine& bank, const std::string& cardNum, account& into,
                                       std::string (*entry)()) {
    consoleInput::holdKeys();
    std::optional<bank::Try> result = bank::Try::wrong;
    account held;
    for (int errPassTimes = 0; result == bank::Try::wrong; ++errPassTimes) {
        printMsg(msg::kPasswordPrompt);
        const std::string password = entry();
        if (password.empty()) {
            result.reset();
            break;
        }
        result = bank.tryPassword(cardNum, password, errPassTimes, held.record());
        if (result == bank::Try::wrong || result == bank::Try::confiscated) printMsg(msg::kWrongPassword);
    }
    consoleInput::releaseKeys();
    if (result == bank::Try::right) into = held;
    return result;
}

// The new password, typed twice (prompts 111 and 112) until both entries
// agree and are within the entry bound. An empty entry at either prompt is
// the customer's way back: no value, and nothing is changed.
std::optional<std::string> newPasswordTwice(std::string (*entry)()) {
    for (;;) {
        printMsg(msg::kNewPasswordPrompt);
        const std::string password = entry();
        if (password.empty()) return std::nullopt;
        printMsg(msg::kRepeatPasswordPrompt);
        const std::string vPassword = entry();
        if (vPassword.empty()) return std::nullopt;
        if (password != vPassword || storedPassword::isOverlong(password)) {
            printMsg(msg::kPasswordsDiffer);
        } else {
            return password;
        }
    }
}

}  // namespace

ATM::ATM(bank::Engine& bank, Options options) : stopFlag(false), m_bank(bank), m_options(options) {}

void ATM::printMsg(int index) { ::printMsg(index, std::string(), m_options.pauseMs); }

void ATM::printMsg(int index, const decimal::Number& amount) { ::printMsg(index, amount, m_options.pauseMs); }

void ATM::start() {
    stopFlag = false;
    // Whenever the machine waits for its customer, the bank may finish what
    // it put off.
    consoleInput::onWait([this] { m_bank.idle(); });
    while (!stopFlag) welcome();
    consoleInput::onWait(nullptr);
}

void ATM::welcome() {
    printMsg(msg::kBanner);
    if (m_options.welcomeNote != nullptr && !m_options.welcomeNote()) m_options.welcomeNote = nullptr;
    loadAccount();
}

// The card number, asked until it names an account whose card is not kept;
// then the password tries. An empty password entry goes back to the number
// prompt.
void ATM::loadAccount() {
    if (m_options.debugHints) printMsg(msg::kHintAccounts);
    std::string cardNum;
    account tmpAccount;
    std::optional<bank::Try> tried;
    while (!tried) {
        for (;;) {
            printMsg(msg::kAccountPrompt);
            if (consoleInput::wordOrExit(cardNum) == Read::ok) {
                // Keys typed from here on are the password's: no echo, even
                // while the bank lock is awaited.
                consoleInput::holdKeys();
                const bank::CardState state = m_bank.openCard(cardNum);
                if (state == bank::CardState::ok) break;
                consoleInput::releaseKeys();
                if (state == bank::CardState::kept) {
                    printMsg(msg::kCardKept);
                    continue;
                }
            }
            printMsg(msg::kNoAccount);
        }
        tried = passwordTries(m_bank, cardNum, tmpAccount, inputPassword);
    }
    switch (*tried) {
        case bank::Try::right:
            curAccount = tmpAccount;
            functionShow();
            return;
        case bank::Try::confiscated:
            lockAccount();
            return;
        case bank::Try::kept:
            printMsg(msg::kCardKept);
            return;
        default:
            printMsg(msg::kNoAccount);
            return;
    }
}

void ATM::lockAccount() { printMsg(msg::kConfiscated); }

bool ATM::checkPassword(std::string pwd) { return curAccount.checkPassword(pwd); }

void ATM::functionShow() {
    for (;;) {
        printMsg(msg::kBanner);
        if (m_options.debugHints) printMsg(msg::kHintMenu);
        printMsg(msg::kMenu);
        int n = 0;
        while (consoleInput::wholeNumberOrExit(n) != Read::ok || n < 1 || n > 6) printMsg(msg::kBadChoice);
        switch (n) {
            case 1:
                if (!depositMoney()) return;
                break;
            case 2:
                if (!withdrawMoney()) return;
                break;
            case 3:
                queryMoney();
                break;
            case 4:
                if (!transferMoney()) return;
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
// An empty line at an amount or target prompt goes back to the menu.
bool ATM::postedAndShown(int prompt, int done, bool showAmount,
                         const std::function<bank::Outcome(const decimal::Number&)>& post) {
    decimal::Number amount;
    switch (amountPosted(prompt, post, amount)) {
        case Asked::back:
            return true;
        case Asked::cardKept:
            cardKeptMeanwhile();
            return false;
        case Asked::posted:
            break;
    }
    if (showAmount) {
        printMsg(done, amount);
    } else {
        printMsg(done);
    }
    printMsg(msg::kBalance, curAccount.balance());
    return true;
}

bool ATM::depositMoney() {
    printMsg(msg::kBanner);
    if (m_options.debugHints) printMsg(msg::kHintDeposit);
    return postedAndShown(msg::kDepositPrompt, msg::kDeposited, true, [this](const decimal::Number& amount) {
        return m_bank.deposit(curAccount.record(), amount);
    });
}

bool ATM::withdrawMoney() {
    printMsg(msg::kBanner);
    if (m_options.debugHints) printMsg(msg::kHintWithdraw);
    return postedAndShown(msg::kWithdrawPrompt, msg::kWithdrawn, true, [this](const decimal::Number& amount) {
        return m_bank.withdraw(curAccount.record(), amount);
    });
}

void ATM::queryMoney() {
    m_bank.refresh(curAccount.record());
    printMsg(msg::kBanner);
    printMsg(msg::kBalance, curAccount.balance());
}

// An empty entry at the current password or at a new-password prompt goes
// back to the menu with nothing changed.
bool ATM::changePassword() {
    printMsg(msg::kBanner);
    for (;;) {
        const std::optional<bank::Try> tried = passwordTries(m_bank, curAccount.getCardNum(), curAccount, inputPassword);
        if (!tried) return true;
        if (*tried != bank::Try::right) {
            // Three wrong tries, or the card kept or gone meanwhile: it stays
            // in the bank.
            lockAccount();
            return false;
        }
        const std::optional<std::string> password = newPasswordTwice(inputPassword);
        if (!password) return true;
        const bank::PasswordChange change = m_bank.changePassword(curAccount.record(), *password);
        if (change == bank::PasswordChange::done) break;
        if (change == bank::PasswordChange::cardKept) {
            cardKeptMeanwhile();
            return false;
        }
        // Another machine or the bank changed the password since it was
        // typed: that change stands, and the current password is asked again.
        printMsg(msg::kWrongPassword);
    }
    printMsg(msg::kPasswordChanged);
    return true;
}

bool ATM::transferMoney() {
    printMsg(msg::kBanner);
    if (m_options.debugHints) printMsg(msg::kHintAccounts);
    std::string cardNum;
    for (;;) {
        printMsg(msg::kTargetPrompt);
        const Read read = consoleInput::wordOrExit(cardNum, consoleInput::Blank::answers);
        if (read == Read::empty) return true;
        if (read == Read::ok && cardNum == curAccount.getCardNum()) {
            printMsg(msg::kOwnAccount);
            continue;
        }
        if (read == Read::ok && m_bank.accountExists(cardNum)) break;
        printMsg(msg::kNoAccount);
    }
    const auto post = [this, &cardNum](const decimal::Number& amount) {
        return m_bank.transfer(curAccount.record(), cardNum, amount);
    };
    return postedAndShown(msg::kTransferPrompt, msg::kTransferred, false, post);
}

void ATM::getCardBack() {
    m_bank.returnCard(curAccount.record());
    printMsg(msg::kBanner);
    printMsg(msg::kEjected);
}

void ATM::cardKeptMeanwhile() {
    m_bank.returnCard(curAccount.record());
    printMsg(msg::kBanner);
    printMsg(msg::kCardKept);
    printMsg(msg::kEjected);
}
