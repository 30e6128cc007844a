// The operator's commands, on the machine's own account file, stored form,
// amount and lock code.
#include "admin.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "accountFile.h"
#include "adminDigests.h"
#include "adminOutput.h"
#include "adminProgress.h"
#include "adminText.h"
#include "bank.h"
#include "fileNames.h"
#include "cards.h"
#include "consoleInput.h"
#include "decimal.h"
#include "platform.h"
#include "storedPassword.h"

namespace admin {
namespace {

using namespace adminText;
using namespace adminOutput;

const language::Text& why(accountFile::Problem problem) {
    static constexpr language::Text kNothing = {"", ""};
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
        case accountFile::Problem::badStoredForm:
            return kWhyBadStoredForm;
    }
    return kNothing;
}

}  // namespace

bool machineTakes(const std::string& number) {
    if (!fileNames::isSafeCardNumber(number)) return false;
    std::istringstream typed(number);
    std::string word;
    return consoleInput::readWord(typed, word) == consoleInput::Read::ok && word == number;
}

int refuseNumber(const std::string& number, bool fresh) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    if (number[0] == '-') return refuse({zh(kNumberIsOption), as(number)});
    if (fresh && number.find_first_not_of("0123456789") != std::string::npos) {
        return refuse({zh(kNumberNotDigits), as(number)});
    }
    return kDone;
}

bool acceptedAmount(const std::string& word, decimal::Number& amount) {
    bool negative = false;
    return decimal::parse(word, amount, negative) == decimal::Parsed::exact && !negative &&
           decimal::rangeOf(amount) == decimal::Range::ok;
}

namespace {

std::vector<std::string> sortedFolder() {
    std::vector<std::string> names = platform::listFolder(".");
    std::sort(names.begin(), names.end());
    return names;
}

// The numbers of every account file name in the folder, sorted (those that
// may not name an account too: reading them says so).
std::vector<std::string> accountNumbers() {
    std::vector<std::string> numbers;
    for (const std::string& name : sortedFolder()) {
        const fileNames::Parsed parsed = fileNames::parse(name);
        if (parsed.kind == fileNames::Kind::account || parsed.kind == fileNames::Kind::unsafeAccount) {
            numbers.push_back(parsed.number);
        }
    }
    return numbers;
}

// One password: typed blind with stars at a terminal (the machine's own
// entry), one line ended by LF or CR LF from a pipe. False at end of input.
// The prompt and the stars go to standard error, so that standard output
// holds only results.
bool enterPassword(const language::Text& prompt, std::string& password) {
    platform::writeError(language::pick(prompt));
    if (platform::stdinIsTerminal()) {
        const consoleInput::Entry entry = consoleInput::keyboardEntry(std::cerr, platform::shownText(language::pick(prompt)));
        if (!entry.complete) std::cerr << std::endl;
        password = entry.text;
        return entry.complete;
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    std::cerr << std::endl;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    password = line;
    return read;
}

}  // namespace

// A new password typed twice, under the machine's rule for a new password:
// both the same, not empty, and not longer than any password may be.
int newPassword(std::string& password) {
    std::string first, second;
    if (!enterPassword(kNewPassword, first) || !enterPassword(kRepeatPassword, second)) return refuse({zh(kEnded)});
    if (first != second) return refuse({zh(kDiffer)});
    if (first.empty()) return refuse({zh(kEmptyPassword)});
    if (consoleInput::isOverlong(first)) return refuse({zh(kOverlong)});
    password = first;
    return kDone;
}

namespace {

int refuseUnusable(const std::string& number, accountFile::Problem problem) {
    if (problem == accountFile::Problem::missing) return refuse({zh(kNoSuchAccount), as(number)});
    return refuse({zh(kNoAccount), as(number), zh(kOpenParen), zh(why(problem)), zh(kCloseParen)});
}

// Holds the bank lock, when the folder has one, without what bank::folder::Lock does
// on taking it (completing a transfer, removing temporary files): what is
// found then was left by no living machine. Not for a process that takes
// bank::folder::Lock as well: closing this second descriptor of the lock file would
// drop that lock too.
class QuietHold {
public:
    explicit QuietHold(bool wanted) {
        if (wanted && platform::exists(fileNames::kLock)) platform::lockFile(fileNames::kLock, lock_);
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
    const std::string file = fileNames::accountFile(number);
    const std::string mark = fileNames::keptMark(number);
    // Asked before the passwords, and again under the lock.
    if (platform::exists(file)) return refuse({zh(kExists), as(file)});
    if (platform::exists(mark)) return refuse({zh(kKeptNumber), as(number)});
    std::string password;
    if (newPassword(password) != kDone) return kRefused;
    // The digest takes a while: not under the lock.
    record.password = storedPassword::make(password);
    {
        bank::folder::Lock lock;
        if (platform::exists(file)) return refuse({zh(kExists), as(file)});
        if (platform::exists(mark)) return refuse({zh(kKeptNumber), as(number)});
        if (!bank::folder::writeLocked(record)) return refuse({zh(kWriteFailed), as(file)});
        // A count left from an earlier account of this number starts afresh.
        if (!bank::folder::clearTriesLocked(number)) return refuse({zh(kWriteFailed), as(fileNames::tries(number))});
    }
    sayOpened(number, record.balance);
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
        bank::folder::Lock lock;
        problem = accountFile::read(number, record);
        if (problem != accountFile::Problem::none) return refuseUnusable(number, problem);
        record.password = stored;
        if (!bank::folder::writeLocked(record)) return refuse({zh(kWriteFailed), as(fileNames::accountFile(number))});
        // Wrong tries of the old password do not count against the new one.
        if (!bank::folder::clearTriesLocked(number)) return refuse({zh(kWriteFailed), as(fileNames::tries(number))});
    }
    say({zh(kPasswordChanged), as(number)});
    return kDone;
}

void sayOpened(const std::string& number, const decimal::Number& balance) {
    say({zh(kOpened), as(number), zh(kBalanceWord), as(decimal::format(decimal::toFloat(balance)))});
}

int writeList(adminTable::Form form, const std::vector<bank::Listed>& accounts) {
    std::vector<adminTable::Account> rows;
    for (const bank::Listed& one : accounts) {
        rows.push_back({one.record.cardNum, one.record.balance, storedPassword::isStoredForm(one.record.password), one.kept});
    }
    adminTable::writeAccounts(form, rows);
    return kDone;
}

int checkVerdict(int problems) {
    if (problems == 0) {
        say({zh(kNoProblems)});
        return kDone;
    }
    say({zh(kProblemsHead), as(std::to_string(problems)), zh(kProblemsTail)});
    return kRefused;
}

int list(adminTable::Form form) {
    std::vector<bank::Listed> accounts;
    {
        // Taking the lock completes a transfer a dead machine left half
        // written, so that the total is the bank's.
        bank::folder::Lock lock;
        const std::vector<std::string> numbers = accountNumbers();
        adminProgress::Progress progress("list", numbers.size());
        for (const std::string& number : numbers) {
            progress.step();
            bank::Listed one;
            if (accountFile::read(number, one.record) != accountFile::Problem::none) continue;
            one.kept = bank::folder::isKeptLocked(number);
            accounts.push_back(one);
        }
    }
    return writeList(form, accounts);
}

namespace {

// What keeps the bank lock from `check`: nothing, a lock file that cannot be
// used, or one process that has held it for bank::kLongWaitMs (watched that
// long, so that a busy bank, whose holders change, is not taken for a stuck
// one).
enum class LockState { free, unusable, stuck };

LockState lockState(const std::string& path, long& holder) {
    const auto start = std::chrono::steady_clock::now();
    bool seen = false;
    long first = 0;
    for (;;) {
        switch (platform::lockHolder(path, holder)) {
            case platform::LockTry::failed:
                return LockState::unusable;
            case platform::LockTry::taken:
                return LockState::free;
            case platform::LockTry::busy:
                break;
        }
        if (seen && holder != first) return LockState::free;
        seen = true;
        first = holder;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(bank::kLongWaitMs)) {
            return LockState::stuck;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Whether the bank's own file `name` is one the machines can use: a regular
// file they can read (a folder or a FIFO in place of a card's count of wrong
// tries stops a machine at the card's next wrong try). A transfer record is
// never reached through a link (`followLinks` false).
bool usableFile(const std::string& name, bool followLinks) {
    std::string text;
    const platform::SmallRead r = platform::readSmallFile(name, 0, text, followLinks);
    return r == platform::SmallRead::ok || r == platform::SmallRead::tooLarge;
}

// The problems of one name in the folder, said; how many. `held`: the bank
// lock is held, so that no living machine is writing (without it, the
// bank's temporary files may be a living machine's work in progress, and
// are not called left behind).
int checkName(const std::string& name, bool held) {
    const fileNames::Parsed parsed = fileNames::parse(name);
    const std::string& number = parsed.number;
    switch (parsed.kind) {
        case fileNames::Kind::other:
        case fileNames::Kind::lock:
        case fileNames::Kind::moved:
        case fileNames::Kind::exportUnfinished:
        case fileNames::Kind::temporary:
            return 0;
        case fileNames::Kind::intent:
            say({as(name), zh(usableFile(name, false) ? kLeftoverIntent : kUnusableFile)});
            return 1;
        case fileNames::Kind::setAsideIntent:
            say({as(name), zh(kSetAsideIntent)});
            return 1;
        case fileNames::Kind::temporaryFolder: {
            if (!platform::isFolder(name)) {
                say({as(name), zh(kUnusableFile)});
                return 1;
            }
            if (!held) return 0;
            int found = 0;
            std::vector<std::string> names = platform::listFolder(name);
            std::sort(names.begin(), names.end());
            for (const std::string& inside : names) {
                const std::string entry = name + "/" + inside;
                if (fileNames::parse(entry).kind != fileNames::Kind::temporary) continue;
                say({as(entry), zh(kStaleTemporary)});
                ++found;
            }
            return found;
        }
        case fileNames::Kind::olderTemporary:
            say({as(name), zh(kStaleTemporary)});
            return 1;
        case fileNames::Kind::keptMark:
            if (!platform::exists(fileNames::accountFile(number))) {
                say({as(name), zh(kOrphanMark)});
            } else if (!usableFile(name, false)) {
                // Still a kept card to the machines (a mark is there), but not
                // one `release` can remove.
                say({as(name), zh(kUnusableFile)});
            } else {
                return 0;
            }
            return 1;
        case fileNames::Kind::tries: {
            int count = 0;
            if (!platform::exists(fileNames::accountFile(number))) {
                say({as(name), zh(kOrphanTries)});
            } else if (!usableFile(name, true) || !bank::folder::readTries(number, count)) {
                say({as(name), zh(kUnusableFile)});
            } else {
                return 0;
            }
            return 1;
        }
        case fileNames::Kind::trying:
            // The slots of the tries being checked: a file the machines open
            // for reading and writing, never through a link.
            if (usableFile(name, false)) return 0;
            say({as(name), zh(kUnusableFile)});
            return 1;
        case fileNames::Kind::account:
        case fileNames::Kind::unsafeAccount: {
            accountFile::Record record;
            const accountFile::Problem problem = accountFile::read(number, record);
            if (problem != accountFile::Problem::none) {
                say({as(name), zh(kNotAccount), zh(why(problem))});
            } else if (!storedPassword::isStoredForm(record.password)) {
                say({as(name), zh(kBarePassword)});
            } else if (record.balance.negative) {
                say({as(name), zh(kNegativeBalance)});
            } else {
                return 0;
            }
            return 1;
        }
    }
    return 0;
}

}  // namespace

int check() {
    // A folder an export never finished is no bank: what else it holds is
    // not looked at (no lock is taken, no record completed in it).
    if (platform::exists(fileNames::kExportUnfinished)) {
        say({as(fileNames::kExportUnfinished), zh(kUnfinishedExport)});
        say({zh(kProblemsHead), as("1"), zh(kProblemsTail)});
        return kRefused;
    }
    int problems = 0;
    long holder = 0;
    const LockState lock = lockState(fileNames::kLock, holder);
    if (lock == LockState::unusable) {
        say({as(fileNames::kLock), zh(kUnusableFile)});
        ++problems;
    } else if (lock == LockState::stuck) {
        say({as(fileNames::kLock), zh(kLockHeldHead), as(holder > 0 ? std::to_string(holder) : "?"), zh(kLockHeldTail)});
        ++problems;
    }
    // A try's slot held as long (its machine stopped while it checks) keeps
    // every login of that card waiting. Watched before the bank lock is
    // held: a living machine, its check done, waits for that lock.
    for (const std::string& name : sortedFolder()) {
        if (fileNames::parse(name).kind != fileNames::Kind::trying || !usableFile(name, false)) continue;
        if (lockState(name, holder) != LockState::stuck) continue;
        say({as(name), zh(kTryHeldHead), as(holder > 0 ? std::to_string(holder) : "?"), zh(kLockHeldTail)});
        ++problems;
    }
    {
        // A lock that cannot be had is not waited for: what is found then may
        // be a living machine's work in progress.
        QuietHold hold(lock == LockState::free);
        const std::vector<std::string> names = sortedFolder();
        adminProgress::Progress progress("check", names.size());
        for (const std::string& name : names) {
            progress.step();
            problems += checkName(name, lock == LockState::free);
        }
    }
    return checkVerdict(problems);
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
    // The digests take a while: not under the lock, and on every core.
    std::vector<std::string> passwords;
    for (const Bare& bare : found) passwords.push_back(bare.password);
    const std::vector<std::string> stored = adminDigests::storedForms(passwords, "upgrade");
    for (std::size_t i = 0; i < found.size(); ++i) found[i].stored = stored[i];
    int upgraded = 0;
    {
        bank::folder::Lock lock;
        for (const Bare& bare : found) {
            accountFile::Record record;
            // An account changed since it was read is left to the next run.
            if (accountFile::read(bare.number, record) != accountFile::Problem::none) continue;
            if (record.password != bare.password) continue;
            record.password = bare.stored;
            if (!bank::folder::writeLocked(record)) return refuse({zh(kWriteFailed), as(fileNames::accountFile(bare.number))});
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
    const std::string mark = fileNames::keptMark(number);
    if (!platform::exists(mark)) {
        if (!platform::exists(fileNames::accountFile(number))) return refuse({zh(kNoSuchAccount), as(number)});
        return refuse({zh(kNotKept), as(number)});
    }
    {
        bank::folder::Lock lock;
        if (!bank::folder::isKeptLocked(number)) return refuse({zh(kNotKept), as(number)});
        if (!usableFile(mark, false)) return refuse({zh(kKeptNotFile), as(mark)});
        if (!bank::folder::releaseLocked(number)) return refuse({zh(kWriteFailed), as(mark)});
    }
    say({zh(kReleased), as(number)});
    return kDone;
}

}  // namespace admin
