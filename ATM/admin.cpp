// The operator's commands, on the machine's own account file, stored form,
// amount and lock code.
#include "admin.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "accountFile.h"
#include "adminText.h"
#include "bank.h"
#include "consoleInput.h"
#include "decimal.h"
#include "platform.h"
#include "storedPassword.h"

namespace admin {
namespace {

using namespace adminText;

// A piece of a line: a GBK text, fitted to the console, or bytes typed by the
// operator or found in the folder (numbers, file names), written as they are.
struct Piece {
    bool gbk;
    std::string bytes;
};
Piece zh(const char* gbk) { return {true, gbk}; }
Piece as(const std::string& bytes) { return {false, bytes}; }

void writeLine(bool toError, std::initializer_list<Piece> pieces) {
    std::ostream& stream = toError ? std::cerr : std::cout;
    for (const Piece& piece : pieces) {
        if (!piece.gbk) {
            std::cout.flush();
            stream << piece.bytes << std::flush;
        } else if (toError) {
            platform::writeError(piece.bytes);
        } else {
            platform::writeOut(piece.bytes);
        }
    }
    stream << std::endl;
}

void say(std::initializer_list<Piece> pieces) { writeLine(false, pieces); }

int refuse(std::initializer_list<Piece> pieces) {
    writeLine(true, pieces);
    return kRefused;
}

const char* why(accountFile::Problem problem) {
    switch (problem) {
        case accountFile::Problem::none:
            break;
        case accountFile::Problem::unsafeNumber:
            return kWhyUnsafe;
        case accountFile::Problem::missing:
            return kWhyMissing;
        case accountFile::Problem::notRegular:
            return kWhyNotRegular;
        case accountFile::Problem::tooLarge:
            return kWhyTooLarge;
        case accountFile::Problem::wordCount:
            return kWhyWordCount;
        case accountFile::Problem::numberDiffers:
            return kWhyNumberDiffers;
        case accountFile::Problem::badBalance:
            return kWhyBadBalance;
    }
    return "";
}

}  // namespace

bool machineTakes(const std::string& number) {
    if (!accountFile::isSafeCardNumber(number)) return false;
    std::istringstream typed(number);
    std::string word;
    return consoleInput::readWord(typed, word) == consoleInput::Read::ok && word == number;
}

bool acceptedAmount(const std::string& word, decimal::Number& amount) {
    bool negative = false;
    return decimal::parse(word, amount, negative) == decimal::Parsed::exact && !negative &&
           decimal::rangeOf(amount) == decimal::Range::ok;
}

namespace {

std::string balanceText(const decimal::Number& balance) { return decimal::format(decimal::toFloat(balance)); }

// The number a name in the folder stands for as an account file.
bool accountFileNumber(const std::string& name, std::string& number) {
    if (name.size() <= 4) return false;
    number = name.substr(0, name.size() - 4);
    return accountFile::fileName(number) == name;
}

// The number a name in the folder stands for as a kept card's mark.
bool keptMarkNumber(const std::string& name, std::string& number) {
    const std::string kSuffix = ".kept";
    if (name.size() <= kSuffix.size() + 1 || name[0] != '.') return false;
    number = name.substr(1, name.size() - 1 - kSuffix.size());
    return accountFile::isSafeCardNumber(number) && bank::keptMarkName(number) == name;
}

std::vector<std::string> sortedFolder() {
    std::vector<std::string> names = platform::listFolder(".");
    std::sort(names.begin(), names.end());
    return names;
}

// The numbers of every account file name in the folder, sorted.
std::vector<std::string> accountNumbers() {
    std::vector<std::string> numbers;
    std::string number;
    for (const std::string& name : sortedFolder()) {
        if (accountFileNumber(name, number)) numbers.push_back(number);
    }
    return numbers;
}

// One password: typed blind with stars at a terminal (the machine's own
// entry), one line ended by LF or CR LF from a pipe. False at end of input.
bool enterPassword(const char* prompt, std::string& password) {
    platform::writeOut(prompt);
    if (platform::stdinIsTerminal()) {
        consoleInput::EntryKeys keys;
        keys.endOfInputKey = true;
        platform::beginKeys();
        const consoleInput::Entry entry = consoleInput::maskedEntry(platform::readKey, std::cout, keys);
        platform::endKeys();
        if (!entry.complete) std::cout << std::endl;
        password = entry.text;
        return entry.complete;
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    std::cout << std::endl;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    password = line;
    return read;
}

}  // namespace

int newPassword(std::string& password) {
    std::string first, second;
    if (!enterPassword(kNewPassword, first) || !enterPassword(kRepeatPassword, second)) return refuse({zh(kEnded)});
    if (first != second) return refuse({zh(kDiffer)});
    if (consoleInput::isOverlong(first)) return refuse({zh(kOverlong)});
    password = first;
    return kDone;
}

namespace {

int refuseUnusable(const std::string& number, accountFile::Problem problem) {
    return refuse({zh(kNoAccount), as(number), zh(kOpenParen), zh(why(problem)), zh(kCloseParen)});
}

// Holds the bank lock, when the folder has one, without what bank::Lock does
// on taking it (completing a transfer, removing temporary files): what is
// found then was left by no living machine. Not for a process that takes
// bank::Lock as well: closing this second descriptor of the lock file would
// drop that lock too.
class QuietHold {
public:
    QuietHold() {
        if (platform::exists(bank::kLockName)) platform::lockFile(bank::kLockName, lock_);
    }
    ~QuietHold() { platform::unlockFile(lock_); }
    QuietHold(const QuietHold&) = delete;
    QuietHold& operator=(const QuietHold&) = delete;

private:
    platform::FileLock lock_;
};

}  // namespace

int enterFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) return refuse({zh(kNoFolder), as(folder)});
    return kDone;
}

int open(const std::string& number, const std::string& balanceWord) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    accountFile::Record record;
    record.cardNum = number;
    if (!acceptedAmount(balanceWord, record.balance)) return refuse({zh(kBadBalance), as(balanceWord)});
    const std::string file = accountFile::fileName(number);
    const std::string mark = bank::keptMarkName(number);
    // Asked before the passwords, and again under the lock.
    if (platform::exists(file)) return refuse({zh(kExists), as(file)});
    if (platform::exists(mark)) return refuse({zh(kKeptNumber), as(number)});
    std::string password;
    if (newPassword(password) != kDone) return kRefused;
    // The digest takes a while: not under the lock.
    record.password = storedPassword::make(password);
    {
        bank::Lock lock;
        if (platform::exists(file)) return refuse({zh(kExists), as(file)});
        if (platform::exists(mark)) return refuse({zh(kKeptNumber), as(number)});
        if (!bank::writeLocked(record)) return refuse({zh(kWriteFailed), as(file)});
    }
    say({zh(kOpened), as(number), zh(kBalanceWord), as(balanceText(record.balance))});
    return kDone;
}

int passwd(const std::string& number) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    accountFile::Record record;
    accountFile::Problem problem = accountFile::read(number, record);
    if (problem != accountFile::Problem::none) return refuseUnusable(number, problem);
    std::string password;
    if (newPassword(password) != kDone) return kRefused;
    const std::string stored = storedPassword::make(password);
    {
        bank::Lock lock;
        problem = bank::readLocked(number, record);
        if (problem != accountFile::Problem::none) return refuseUnusable(number, problem);
        record.password = stored;
        if (!bank::writeLocked(record)) return refuse({zh(kWriteFailed), as(accountFile::fileName(number))});
    }
    say({zh(kPasswordChanged), as(number)});
    return kDone;
}

int list() {
    struct Row {
        std::string number, balance;
        bool stored, kept;
    };
    std::vector<Row> rows;
    decimal::Total total;
    {
        // Taking the lock completes a transfer a dead machine left half
        // written, so that the total is the bank's.
        bank::Lock lock;
        for (const std::string& number : accountNumbers()) {
            accountFile::Record record;
            if (bank::readLocked(number, record) != accountFile::Problem::none) continue;
            total.add(record.balance);
            rows.push_back({number, balanceText(record.balance), storedPassword::isStoredForm(record.password), bank::isKeptLocked(number)});
        }
    }
    for (const Row& row : rows) {
        const std::string columns = row.number + "  " + row.balance + "  ";
        if (row.kept) {
            say({as(columns), zh(row.stored ? kStored : kBare), as("  "), zh(kKept)});
        } else {
            say({as(columns), zh(row.stored ? kStored : kBare)});
        }
    }
    say({zh(kListHead), as(std::to_string(rows.size())), zh(kListMiddle), as(total.text())});
    return kDone;
}

int check() {
    int problems = 0;
    {
        QuietHold hold;
        for (const std::string& name : sortedFolder()) {
            std::string number;
            if (name == bank::kIntentName) {
                say({as(name), zh(kLeftoverIntent)});
            } else if (bank::isTemporaryName(name)) {
                say({as(name), zh(kStaleTemporary)});
            } else if (keptMarkNumber(name, number)) {
                if (platform::exists(accountFile::fileName(number))) continue;
                say({as(name), zh(kOrphanMark)});
            } else if (accountFileNumber(name, number)) {
                accountFile::Record record;
                const accountFile::Problem problem = accountFile::read(number, record);
                if (problem != accountFile::Problem::none) {
                    say({as(name), zh(kNotAccount), zh(why(problem))});
                } else if (!storedPassword::isStoredForm(record.password)) {
                    say({as(name), zh(kBarePassword)});
                } else {
                    continue;
                }
            } else {
                continue;
            }
            ++problems;
        }
    }
    if (problems == 0) {
        say({zh(kNoProblems)});
        return kDone;
    }
    say({zh(kProblemsHead), as(std::to_string(problems)), zh(kProblemsTail)});
    return kRefused;
}

int upgrade() {
    struct Bare {
        std::string number, password, stored;
    };
    std::vector<Bare> found;
    for (const std::string& number : accountNumbers()) {
        accountFile::Record record;
        if (accountFile::read(number, record) == accountFile::Problem::none && !storedPassword::isStoredForm(record.password)) {
            found.push_back({number, record.password, std::string()});
        }
    }
    // The digests take a while: not under the lock.
    for (Bare& bare : found) bare.stored = storedPassword::make(bare.password);
    int upgraded = 0;
    {
        bank::Lock lock;
        for (const Bare& bare : found) {
            accountFile::Record record;
            // An account changed since it was read is left to the next run.
            if (bank::readLocked(bare.number, record) != accountFile::Problem::none) continue;
            if (record.password != bare.password) continue;
            record.password = bare.stored;
            if (!bank::writeLocked(record)) return refuse({zh(kWriteFailed), as(accountFile::fileName(bare.number))});
            say({zh(kUpgraded), as(bare.number)});
            ++upgraded;
        }
    }
    say({zh(kUpgradedHead), as(std::to_string(upgraded)), zh(kUpgradedTail)});
    return kDone;
}

int release(const std::string& number) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    // Asked first so that a refusal takes no lock (whose file it would make).
    if (!platform::exists(bank::keptMarkName(number))) return refuse({zh(kNotKept), as(number)});
    {
        bank::Lock lock;
        if (!bank::isKeptLocked(number)) return refuse({zh(kNotKept), as(number)});
        if (!bank::releaseLocked(number)) return refuse({zh(kWriteFailed), as(bank::keptMarkName(number))});
    }
    say({zh(kReleased), as(number)});
    return kDone;
}

}  // namespace admin
