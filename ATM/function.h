// The shared header of the teller machine: the controller ATM, the account
// record, the printer and the build switch for debug hints.
#pragma once

#include <string>

#include "catalogue.h"
#include "consoleInput.h"

// Non-zero in atm_debug, which shows the "[调试]" hints; 0 in atm. Each
// program's entry (main.cpp) fixes it.
extern const int g_debug;

// The printer: every text the customer sees is shown through it by message
// code (catalogue.h), in Chinese (GBK bytes) or, when the locale's language is
// English, in English; the platform layer fits the bytes to the console.
// Codes outside the catalogue show nothing.
//
// Shows message `index`; messages 107, 108, 110 and 403 append `extraInfo`.
// Returns only once the text is on the console, and after the 3000 ms pause
// of messages 108, 113, 117 and 303.
void printMsg(int index, std::string extraInfo);

// printMsg(index, "").
void printMsg(int index);

// printMsg(index, floatToString(extraInfo)).
void printMsg(int index, float extraInfo);

// An amount as text: %g with six significant digits ("1.23457e+06").
std::string floatToString(float data);

// One bank account as a copyable value: card number, password in stored
// form, balance. The programs read and write account files through the bank
// (bank.h, under its lock) and accountFile.h; toFile, fromFile and
// isAccountFileExist below work on one file ("<number>.txt", three lines
// ended by CR LF: number, stored password, balance in %g notation) with the
// same reading and writing rules, without the lock.
class account {
public:
    // Empty number and password (which matches nothing), balance 0.
    account() : m_money(0.0f) {}
    // The password is kept in its stored form.
    account(std::string num, std::string pwd, float money);
    // An account whose password is already in stored form (read from a file).
    static account withStoredPassword(std::string num, std::string storedForm, float money);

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
    // hold the bank lock (bank.h).
    void toFile(std::string filename);
    // Reads this account from `filename` ("<number>.txt"); a bare password is
    // turned into its stored form. A file that does not read as an account
    // ends the process with "打开输入文件错误!".
    void fromFile(std::string filename);

    // Takes `money` off when the balance covers it; false changes nothing.
    bool minusMoney(float money);
    void addMoney(float money);
    float queryMoney();
    std::string getCardNum();

    // True when `cardNum` may name a file and its file reads as an account:
    // a regular file of three words, the first this number, the third a
    // balance of at most six significant digits.
    static bool isAccountFileExist(std::string cardNum);

private:
    std::string m_cardNum;
    std::string m_password;
    float m_money;
};

// The teller-machine controller: the card loop, the login and the services.
class ATM {
private:
    [[maybe_unused]] int times = 0;
    bool stopFlag;
    account curAccount;

    bool checkPassword(std::string pwd);
    void functionShow();
    void lockAccount();
    void loadAccount();
    void welcome();
    void depositMoney();
    void withdrawMoney();
    void queryMoney();
    bool changePassword();
    void transferMoney();
    void getCardBack();
    // Masked entry of one password from the keyboard: a star per key,
    // Backspace erases, Enter ends. At end of input the program ends.
    static std::string inputPassword() { return consoleInput::passwordOrExit(); }

    bool (*welcomeNote)() = nullptr;

public:
    ATM() : stopFlag(false) {}
    // Called under each welcome banner until it answers false: a note the
    // program shows there (its own line, on standard error).
    void setWelcomeNote(bool (*note)()) { welcomeNote = note; }
    // The card loop: greets one customer after the other, for ever.
    void start();
};
