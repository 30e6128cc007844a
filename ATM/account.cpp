// The account: the bank's record of it, its exact balance arithmetic, its
// password operations and its three-line account file.
#include "accountFile.h"
#include "bankFiles.h"
#include "fatal.h"
#include "fileNames.h"
#include "function.h"
#include "platform.h"
#include "storedPassword.h"

namespace {

// The number a file name "<number>.txt" stands for; false for any other name.
bool numberOf(const std::string& filename, std::string& cardNum) {
    const fileNames::Parsed parsed = fileNames::parse(filename);
    // A name of another kind returns before the assignment, so cardNum keeps its old value.
    if (parsed.kind != fileNames::Kind::account) return false;
    cardNum = parsed.number;
    return true;
}

}  // namespace

account::account(std::string num, std::string pwd, float money) {
    m_record.cardNum = num;
    m_record.password = storedPassword::make(pwd);
    // An amount that fromFloat refuses opens the account with a default Number instead.
    if (!decimal::fromFloat(money, m_record.balance)) m_record.balance = decimal::Number();
}

std::string account::getPassword() { return m_record.password; }

bool account::checkPassword(std::string pwd) {
    // A record without a password matches no entry, not even an empty one; verify is not reached.
    if (m_record.password.empty()) return false;
    return storedPassword::verify(m_record.password, pwd);
}

void account::changePassword(std::string newPassword) { m_record.password = storedPassword::make(newPassword); }

void account::toFile(std::string filename) {
    std::string number;
    // The number is only checked here: what gets written comes from m_record, and only with a
    // balance in range.
    if (!numberOf(filename, number) || decimal::rangeOf(m_record.balance) != decimal::Range::ok) fatalOutput();
    platform::PreparedFile prepared;
    if (!bank::folder::prepareFile(filename, accountFile::content(m_record), prepared)) fatalOutput();
    if (!platform::commitFile(prepared)) fatalOutput();
}

void account::fromFile(std::string filename) {
    std::string number;
    accountFile::Record record;
    if (!numberOf(filename, number) || accountFile::read(number, record) != accountFile::Problem::none) fatalInput();
    // checkPassword verifies against the stored form, so the password is converted on the way in;
    // the file itself is not rewritten.
    record.password = storedPassword::storedFormOf(record.password);
    m_record = record;
}

bool account::isAccountFileExist(std::string cardNum) {
    accountFile::Record record;
    // True only if the whole record reads without a problem, so a file with a bad balance counts
    // as no account.
    return accountFile::read(cardNum, record) == accountFile::Problem::none;
}

bool account::minusMoney(float money) {
    decimal::Number amount;
    decimal::Number rest;
    // An amount equal to the balance passes: 100 from 100 leaves 0, while 100.5 from 100 returns
    // false with the balance untouched.
    if (!decimal::fromFloat(money, amount) || decimal::compare(amount, m_record.balance) > 0 ||
        !decimal::subtract(m_record.balance, amount, rest)) {
        return false;
    }
    m_record.balance = rest;
    return true;
}

void account::addMoney(float money) {
    decimal::Number amount;
    decimal::Number sum;
    // The sum is built apart, so a refused conversion or addition leaves the balance as it was,
    // and the caller is not told.
    if (decimal::fromFloat(money, amount) && decimal::add(m_record.balance, amount, sum)) m_record.balance = sum;
}

float account::queryMoney() { return decimal::toFloat(m_record.balance); }

std::string account::getCardNum() { return m_record.cardNum; }
