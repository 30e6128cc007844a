// The shared header of the teller machine: the controller ATM, the account
// record and the printer.
#pragma once

#include <functional>
#include <string>

#include "accountFile.h"
#include "bankEngine.h"
#include "catalogue.h"
#include "consoleInput.h"
#include "decimal.h"

// How long the delivered programs leave a result on the screen.
constexpr int kResultPauseMs = 3000;

// The printer: every text the customer sees is shown through it by message
// code (catalogue.h), in Chinese or, when the locale's language is
// English, in English; the platform layer fits the bytes to the console.
// Codes outside the catalogue show nothing.
//
// Shows message `index`; messages 107, 108, 110 and 403 append `extraInfo`.
// Returns only once the text is on the console, and after the pause of
// messages 108, 113, 117 and 303: `pauseMs`, kResultPauseMs when not given.
void printMsg(int index, std::string extraInfo, int pauseMs);
void printMsg(int index, std::string extraInfo);

// printMsg(index, "").
void printMsg(int index);

// printMsg(index, floatToString(extraInfo)).
void printMsg(int index, float extraInfo);

// printMsg(index, decimal::format(amount), pauseMs): an amount shown from
// its exact number, in the bytes floatToString shows for its float.
void printMsg(int index, const decimal::Number& amount, int pauseMs = kResultPauseMs);

// An amount as text: %g with six significant digits ("1.23457e+06").
std::string floatToString(float data);

// One bank account as a copyable value: the bank's record of it (card
// number, password in stored form, exact balance) and the operations on it.
// The dialogue hands the record to the bank's engine, which reads its number
// and stored password and leaves in it the account as the bank holds it; the
// screen shows its exact balance. The float operations (addMoney, minusMoney,
// queryMoney) and the file operations (toFile, fromFile, isAccountFileExist:
// one file "<number>.txt" of three lines ended by CR LF, read and written by
// the rules of accountFile.h, without the bank lock) are the account's
// interface for code outside the programs; no program calls them.
class account {
public:
    // Empty number and password (which matches nothing), balance 0.
    account() = default;
    // The password is kept in its stored form; the balance is the number the
    // %g text of `money` shows (0 for a value that is not finite).
    account(std::string num, std::string pwd, float money);

    // The bank's record of this account.
    accountFile::Record& record() { return m_record; }
    // The exact balance.
    const decimal::Number& balance() const { return m_record.balance; }

    // The stored form, never the password as typed.
    std::string getPassword();
    // True when `pwd` matches the stored password.
    bool checkPassword(std::string pwd);
    // Makes `newPassword` (any text) the password, held in stored form.
    void changePassword(std::string newPassword);

    // Replaces the file `filename` with this account, durably: the file holds
    // its old or its new content, never a torn one. Any failure (also a
    // balance the file cannot hold) ends the process with "打开输出文件错误!";
    // the file then holds its old content, or its new one when only the
    // flush of the folder after the rename failed. Callers in a shared folder
    // hold the bank lock (bankLock.h).
    void toFile(std::string filename);
    // Reads this account from `filename` ("<number>.txt"); a bare password is
    // turned into its stored form. A file that does not read as an account
    // ends the process with "打开输入文件错误!".
    void fromFile(std::string filename);

    // Takes off the number the %g text of `money` shows when the balance
    // covers it and the difference has at most six significant digits; false
    // changes nothing.
    bool minusMoney(float money);
    // Adds the number the %g text of `money` shows; a sum of more than six
    // significant digits changes nothing.
    void addMoney(float money);
    // The balance as the nearest float.
    float queryMoney();
    std::string getCardNum();

    // True when `cardNum` may name a file and its file reads as an account:
    // a regular file of three words, the first this number, the third a
    // balance of at most six significant digits.
    static bool isAccountFileExist(std::string cardNum);

private:
    accountFile::Record m_record;
};

// The teller-machine controller: the card loop, the login and the services,
// on the bank's engine it is given.
class ATM {
public:
    // What sets one machine apart, fixed by its program's entry.
    struct Options {
        // The "[调试]" hints of atm_debug.
        bool debugHints = false;
        // How long a result stays on the screen (kResultPauseMs in the
        // delivered programs).
        int pauseMs = kResultPauseMs;
        // Called under each welcome banner until it answers false: a note
        // the program shows there (its own line, on standard error).
        bool (*welcomeNote)() = nullptr;
    };

    // A machine serving the accounts of `bank`, which outlives it.
    ATM(bank::Engine& bank, Options options);
    // The card loop: greets one customer after the other, for ever.
    void start();

private:
    [[maybe_unused]] int times = 0;
    bool stopFlag;
    account curAccount;
    bank::Engine& m_bank;
    Options m_options;

    bool checkPassword(std::string pwd);
    void functionShow();
    void lockAccount();
    void loadAccount();
    void welcome();
    // Each service answers whether the visit goes on (false once the card
    // has left the machine or been kept).
    bool depositMoney();
    bool withdrawMoney();
    void queryMoney();
    bool changePassword();
    bool transferMoney();
    // The amount of a posting asked at `prompt` until `post` has the bank
    // take it; then `done` shown (with the amount when `showAmount`) and the
    // balance. Answers whether the visit goes on (false: the card was kept
    // meanwhile).
    bool postedAndShown(int prompt, int done, bool showAmount,
                        const std::function<bank::Outcome(const decimal::Number&)>& post);
    void getCardBack();
    // The card was kept on another machine during this visit: nothing was
    // posted, the error is shown and the card returned.
    void cardKeptMeanwhile();
    // Masked entry of one password from the keyboard: a star per key,
    // Backspace erases, Enter ends. At end of input the program ends.
    static std::string inputPassword() { return consoleInput::passwordOrExit(); }

    // The printer with this machine's pause: what the members show.
    void printMsg(int index);
    void printMsg(int index, const decimal::Number& amount);
};
