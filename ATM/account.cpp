// The account record: balance arithmetic, password operations and the
// three-line account file.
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
    if (parsed.kind != fileNames::Kind::account) return false;
    cardNum = parsed.number;
    return true;
}

}  // namespace

account::account(std::string num, std::string pwd, float money)
    : m_cardNum(num), m_password(storedPassword::make(pwd)), m_money(money) {}

std::string account::getPassword() { return m_password; }

bool account::checkPassword(std::string pwd) {
    if (m_password.empty()) return false;
    return storedPassword::verify(m_password, pwd);
}

void account::changePassword(std::string newPassword) { m_password = storedPassword::make(newPassword); }

account account::withStoredPassword(std::string num, std::string storedForm, float money) {
    account a;
    a.m_cardNum = num;
    a.m_password = storedForm;
    a.m_money = money;
    return a;
}

void account::toFile(std::string filename) {
    accountFile::Record record;
    record.cardNum = m_cardNum;
    record.password = m_password;
    std::string number;
    if (!numberOf(filename, number) || !decimal::fromFloat(m_money, record.balance) ||
        decimal::rangeOf(record.balance) != decimal::Range::ok) {
        fatalOutput();
    }
    platform::PreparedFile prepared;
    if (!bank::folder::prepareFile(filename, accountFile::content(record), prepared)) fatalOutput();
    if (!platform::commitFile(prepared)) fatalOutput();
}

void account::fromFile(std::string filename) {
    std::string number;
    accountFile::Record record;
    if (!numberOf(filename, number) || accountFile::read(number, record) != accountFile::Problem::none) fatalInput();
    m_cardNum = record.cardNum;
    m_password = storedPassword::storedFormOf(record.password);
    m_money = decimal::toFloat(record.balance);
}

bool account::isAccountFileExist(std::string cardNum) {
    accountFile::Record record;
    return accountFile::read(cardNum, record) == accountFile::Problem::none;
}

bool account::minusMoney(float money) {
    if (money > m_money) return false;
    m_money = m_money - money;
    return true;
}

void account::addMoney(float money) { m_money = m_money + money; }

float account::queryMoney() { return m_money; }

std::string account::getCardNum() { return m_cardNum; }
