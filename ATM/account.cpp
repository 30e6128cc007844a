// The account record: balance arithmetic, password operations and the
// three-line account file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "function.h"
#include "platform.h"
#include "storedPassword.h"

namespace {

// 打开输入文件错误!
constexpr char kInputFileError[] = "\xb4\xf2\xbf\xaa\xca\xe4\xc8\xeb\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!";
// 打开输出文件错误!
constexpr char kOutputFileError[] = "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!";

// The one fatal path: the text on standard error, a key press when someone
// is at the terminal, exit status 1.
[[noreturn]] void fatal(const char* text) {
    platform::writeError(std::string(text) + "\n");
    platform::waitForKeyBeforeExit();
    std::exit(1);
}

bool holdsPathCharacter(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The balance token: the longest prefix of the form [sign] digits [. digits]
// [e [sign] digits], converted to the nearest double and then to float.
// False when there is no such prefix or the value is not a finite float.
bool parseBalance(const std::string& token, float& value) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    bool digits = false;
    while (i < token.size() && isDigit(token[i])) ++i, digits = true;
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && isDigit(token[i])) ++i, digits = true;
    }
    if (!digits) return false;
    std::size_t end = i;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < token.size() && (token[j] == '+' || token[j] == '-')) ++j;
        if (j < token.size() && isDigit(token[j])) {
            while (j < token.size() && isDigit(token[j])) ++j;
            end = j;
        }
    }
    double parsed = std::strtod(token.substr(0, end).c_str(), nullptr);
    if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(parsed);
    return true;
}

// Reads the three tokens of an account file. False when the file does not
// open or does not read as an account.
bool readAccountFile(const std::string& filename, std::string& cardNum, std::string& password, float& money) {
    if (holdsPathCharacter(filename)) return false;
    std::ifstream in(filename, std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;
    std::string balance;
    if (!(in >> cardNum >> password >> balance)) return false;
    return parseBalance(balance, money);
}

// The balance in the notation of the file: %g, six significant digits.
std::string balanceText(float money) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(money));
    return text;
}

std::string fileContent(account a) {
    return a.getCardNum() + "\r\n" + a.getPassword() + "\r\n" + balanceText(a.queryMoney()) + "\r\n";
}

// Prepares the new content of an account file beside it. False for a name
// that holds a path character, a balance the file could not hold, or any
// failure of the write; the callers then take the fatal path.
bool prepare(account a, const std::string& filename, platform::PreparedFile& prepared) {
    if (holdsPathCharacter(filename) || !std::isfinite(a.queryMoney())) return false;
    return platform::prepareFile(filename, fileContent(a), prepared);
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

void account::toFile(std::string filename) {
    platform::PreparedFile prepared;
    if (!prepare(*this, filename, prepared)) fatal(kOutputFileError);
    if (!platform::commitFile(prepared)) fatal(kOutputFileError);
}

void account::toFiles(account first, std::string firstName, account second, std::string secondName) {
    platform::PreparedFile preparedFirst, preparedSecond;
    if (!prepare(first, firstName, preparedFirst)) fatal(kOutputFileError);
    if (!prepare(second, secondName, preparedSecond)) {
        platform::discardFile(preparedFirst);
        fatal(kOutputFileError);
    }
    if (!platform::commitFile(preparedFirst)) {
        platform::discardFile(preparedSecond);
        fatal(kOutputFileError);
    }
    if (!platform::commitFile(preparedSecond)) fatal(kOutputFileError);
}

void account::fromFile(std::string filename) {
    std::string cardNum, password;
    float money = 0.0f;
    if (!readAccountFile(filename, cardNum, password, money)) fatal(kInputFileError);
    storedPassword::Parts parts;
    m_cardNum = cardNum;
    m_password = storedPassword::parse(password, parts) ? password : storedPassword::make(password);
    m_money = money;
}

bool account::isReadableAccountFile(std::string filename) {
    std::string cardNum, password;
    float money = 0.0f;
    return readAccountFile(filename, cardNum, password, money);
}

bool account::minusMoney(float money) {
    if (money > m_money) return false;
    m_money = m_money - money;
    return true;
}

void account::addMoney(float money) { m_money = m_money + money; }

float account::queryMoney() { return m_money; }

std::string account::getCardNum() { return m_cardNum; }
