// The operator's changes to the account files: each asked first without the
// lock (a refusal then takes no lock, whose file it would make), then again
// under it, where it is made.
#include "folderBooks.h"

#include <algorithm>

#include "bankFiles.h"
#include "bankLock.h"
#include "cardFiles.h"
#include "fileNames.h"
#include "platform.h"
#include "storedPassword.h"

namespace bank {
namespace {

// The numbers of every account file name in the folder, sorted (those that
// may not name an account too: reading them says so).
std::vector<std::string> accountNumbers() {
    std::vector<std::string> numbers;
    for (const std::string& name : folder::sortedFolder()) {
        const fileNames::Parsed parsed = fileNames::parse(name);
        if (parsed.kind == fileNames::Kind::account || parsed.kind == fileNames::Kind::unsafeAccount) {
            numbers.push_back(parsed.number);
        }
    }
    return numbers;
}

class WholeLock : public Hold {
    folder::Lock lock_;
};

Result written(const std::string& name) { return {Change::writeFailed, name}; }

}  // namespace

namespace folder {

std::vector<std::string> sortedFolder() {
    std::vector<std::string> names = platform::listFolder(".");
    std::sort(names.begin(), names.end());
    return names;
}

bool usableFile(const std::string& name, bool followLinks) {
    std::string text;
    const platform::SmallRead r = platform::readSmallFile(name, 0, text, followLinks);
    return r == platform::SmallRead::ok || r == platform::SmallRead::tooLarge;
}

}  // namespace folder

namespace {

// The accounts as their files stand now.
std::vector<Listed> readAccounts(Walk* walk) {
    std::vector<Listed> accounts;
    const std::vector<std::string> numbers = accountNumbers();
    if (walk != nullptr) walk->start(numbers.size());
    for (const std::string& number : numbers) {
        if (walk != nullptr) walk->step();
        Listed one;
        if (accountFile::read(number, one.record) != accountFile::Problem::none) continue;
        one.kept = folder::isKeptLocked(number);
        accounts.push_back(one);
    }
    return accounts;
}

// Whether the folder holds a transfer record, which only a taker of the
// lock completes.
bool anyIntentRecord() {
    for (const std::string& name : platform::listFolder(".")) {
        const fileNames::Kind kind = fileNames::parse(name).kind;
        if (kind == fileNames::Kind::intent) return true;
    }
    return false;
}

}  // namespace

std::vector<Listed> FolderBooks::accounts(Walk* walk) {
    // A folder without a lock file gets none from this reading: nobody holds
    // the lock there, and a machine that takes it meanwhile makes the file
    // first, so a reading during which it did not appear saw no posting.
    if (!platform::exists(fileNames::kLock) && !anyIntentRecord()) {
        // Refused as under the lock.
        folder::refuseUnfinishedExport();
        folder::refuseMovedBank();
        std::vector<Listed> accounts = readAccounts(walk);
        if (!platform::exists(fileNames::kLock)) return accounts;
    }
    // Taking the lock completes a transfer a dead machine left half
    // written, so that the total is the bank's.
    folder::Lock lock;
    return readAccounts(walk);
}

std::vector<accountFile::Record> FolderBooks::barePasswords() {
    std::vector<accountFile::Record> bare;
    for (const std::string& number : accountNumbers()) {
        accountFile::Record record;
        if (accountFile::read(number, record) == accountFile::Problem::none && !storedPassword::isStoredForm(record.password)) {
            bare.push_back(record);
        }
    }
    return bare;
}

std::unique_ptr<Hold> FolderBooks::hold() { return std::unique_ptr<Hold>(new WholeLock()); }

Result FolderBooks::mayOpenAccount(const std::string& number) {
    // The number, not its file: the words are the same on every engine.
    if (platform::exists(fileNames::accountFile(number))) return {Change::exists, number};
    if (platform::exists(fileNames::keptMark(number))) return {Change::keptNumber, number};
    const std::string value = fileNames::valueOf(number);
    if (value.empty()) return {};
    for (const std::string& other : accountNumbers()) {
        if (other != number && fileNames::valueOf(other) == value) return {Change::sameValue, other};
    }
    return {};
}

Result FolderBooks::openAccount(const accountFile::Record& record) {
    const std::string& number = record.cardNum;
    folder::Lock lock;
    const Result free = mayOpenAccount(number);
    if (free.change != Change::done) return free;
    if (!folder::writeLocked(record)) return written(fileNames::accountFile(number));
    // A count left from an earlier account of this number starts afresh.
    if (!folder::clearTriesLocked(number)) return written(fileNames::tries(number));
    return {};
}

Result FolderBooks::mayChangePassword(const std::string& number) {
    accountFile::Record record;
    const accountFile::Problem problem = accountFile::read(number, record);
    if (problem != accountFile::Problem::none) return {Change::unusable, number, problem};
    return {};
}

Result FolderBooks::setPassword(const std::string& number, const std::string& stored, const std::string& expected) {
    folder::Lock lock;
    accountFile::Record record;
    const accountFile::Problem problem = accountFile::read(number, record);
    if (expected.empty() && problem != accountFile::Problem::none) return {Change::unusable, number, problem};
    // An account changed since it was read is left as it is.
    if (!expected.empty() && (problem != accountFile::Problem::none || record.password != expected)) {
        return {Change::differs, number};
    }
    record.password = stored;
    if (!folder::writeLocked(record)) return written(fileNames::accountFile(number));
    // Wrong tries of the old password do not count against the new one.
    if (expected.empty() && !folder::clearTriesLocked(number)) return written(fileNames::tries(number));
    return {};
}

Result FolderBooks::mayRelease(const std::string& number) {
    if (platform::exists(fileNames::keptMark(number))) return {};
    if (!platform::exists(fileNames::accountFile(number))) return {Change::unusable, number, accountFile::Problem::missing};
    return {Change::notKept, number};
}

Result FolderBooks::release(const std::string& number) {
    const std::string mark = fileNames::keptMark(number);
    folder::Lock lock;
    if (!folder::isKeptLocked(number)) return {Change::notKept, number};
    if (!folder::usableFile(mark, false)) return {Change::notRemovable, mark};
    if (!folder::releaseLocked(number)) return written(mark);
    return {};
}

}  // namespace bank
