// The operator's commands on the books of either engine: what the machine
// takes as a number, an amount and a new password, and the screens of each
// command, naming what the engine's answer names.
#include "admin.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "accountFile.h"
#include "adminDigests.h"
#include "adminDatabaseText.h"
#include "adminOutput.h"
#include "adminProgress.h"
#include "adminText.h"
#include "bankText.h"
#include "fileNames.h"
#include "consoleInput.h"
#include "decimal.h"
#include "platform.h"
#include "storedPassword.h"
#include "visibleText.h"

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

// kNumberTooLong says the longest card number.
static_assert(fileNames::kMaxCardNumber == 200, "kNumberTooLong names the longest card number");

int refuseNumber(const std::string& number, bool fresh) {
    if (number.size() > fileNames::kMaxCardNumber) return refuse({zh(kNumberTooLong), as(number)});
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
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
    if (storedPassword::isOverlong(first)) return refuse({zh(kOverlong)});
    password = first;
    return kDone;
}

namespace {

// A refused change, said as its engine answered it, naming what the answer
// names: kRefused.
int refuseChange(const bank::Result& result) {
    const std::string& named = result.named;
    switch (result.change) {
        case bank::Change::done:
            break;
        case bank::Change::exists:
            return refuse({zh(kExists), as(named)});
        case bank::Change::sameValue:
            return refuse({zh(kSameValue), as(named)});
        case bank::Change::keptNumber:
            return refuse({zh(kKeptNumber), as(named)});
        case bank::Change::differs:
            return refuse({zh(kNoAccount), as(named)});
        case bank::Change::unusable:
            if (result.problem == accountFile::Problem::missing) return refuse({zh(kNoSuchAccount), as(named)});
            return refuse({zh(kNoAccount), as(named), zh(kOpenParen), zh(why(result.problem)), zh(kCloseParen)});
        case bank::Change::notKept:
            return refuse({zh(kNotKept), as(named)});
        case bank::Change::notRemovable:
            return refuse({zh(kKeptNotFile), as(named)});
        case bank::Change::unfit:
            return refuse({zh(kNotText), as(named)});
        case bank::Change::writeFailed:
            return refuse({zh(kWriteFailed), as(named)});
        case bank::Change::retired:
            return refuse({zh(bankText::kRetired), as(named)});
    }
    return kRefused;
}

// "held by process N (or ?)" for a lock or a slot held too long.
std::string holderOf(const bank::Finding& finding) { return finding.count > 0 ? std::to_string(finding.count) : "?"; }

// The findings said as what they name, then one text.
struct NamedThen {
    bank::Finding::Kind kind;
    const language::Text& text;
};
const NamedThen kNamedThen[] = {
    {bank::Finding::Kind::unfinishedExport, kUnfinishedExport}, {bank::Finding::Kind::unusableFile, kUnusableFile},
    {bank::Finding::Kind::leftoverIntent, kLeftoverIntent},     {bank::Finding::Kind::setAsideIntent, kSetAsideIntent},
    {bank::Finding::Kind::damagedIntent, kDamagedIntent},
    {bank::Finding::Kind::staleTemporary, kStaleTemporary},     {bank::Finding::Kind::orphanMark, kOrphanMark},
    {bank::Finding::Kind::orphanTries, kOrphanTries},           {bank::Finding::Kind::negativeBalance, kNegativeBalance},
    {bank::Finding::Kind::barePassword, kBarePassword},         {bank::Finding::Kind::serverUnknown, kServerUnknown},
    {bank::Finding::Kind::noSyncStandby, kNoSyncStandby},
};

// Says one finding of `check`; whether it is a problem.
bool sayFinding(const bank::Finding& f) {
    using Kind = bank::Finding::Kind;
    // A name of the folder's may hold any byte but '/' and NUL.
    const std::string named = visibleText::of(f.named);
    for (const NamedThen& row : kNamedThen) {
        if (row.kind != f.kind) continue;
        say({as(named), zh(row.text)});
        return true;
    }
    switch (f.kind) {
        case Kind::server:
            say({zh(kServerIs), as(named)});
            return false;
        case Kind::unresolvedHint:
            say({zh(kUnresolvedHint)});
            return false;
        case Kind::lockHeld:
        case Kind::tryHeld:
            say({as(named), zh(f.kind == Kind::lockHeld ? kLockHeldHead : kTryHeldHead), as(holderOf(f)), zh(kLockHeldTail)});
            break;
        case Kind::notAccount:
            say({as(named), zh(kNotAccount), zh(why(f.problem))});
            break;
        case Kind::movedBank:
            say({as(named), zh(kMovedBank), as(visibleText::of(f.says))});
            break;
        case Kind::standbyHidden:
            say({zh(kStandbyHead), as(named), zh(kStandbyHidden)});
            break;
        case Kind::standbyNotStreaming:
            say({zh(kStandbyHead), as(named), zh(kStandbyNotStreaming)});
            break;
        case Kind::standbyBehind:
            say({zh(kStandbyHead), as(named), zh(kStandbyBehindHead), as(std::to_string(f.count)), zh(kStandbyBehindTail)});
            break;
        case Kind::unresolved:
            sayUnresolved(f.posting);
            break;
        case Kind::unfinishedExport:
        case Kind::unusableFile:
        case Kind::leftoverIntent:
        case Kind::setAsideIntent:
        case Kind::damagedIntent:
        case Kind::staleTemporary:
        case Kind::orphanMark:
        case Kind::orphanTries:
        case Kind::negativeBalance:
        case Kind::barePassword:
        case Kind::serverUnknown:
        case Kind::noSyncStandby:
            // Each has its row in kNamedThen.
            break;
    }
    return true;
}

}  // namespace

void sayUnresolved(const bank::Unresolved& one) {
    const language::Text& kind = one.kind == "deposit" ? kDeposit : one.kind == "withdraw" ? kWithdrawal : kTransferOut;
    // Every field as the server gave it, made visible.
    say({zh(kUnresolvedHead), as(visibleText::of(one.posting + " (" + one.time + " " + one.machine + " " + one.account + " ")), zh(kind),
         as(visibleText::of(" " + one.amount + (one.counterparty.empty() ? "" : " -> " + one.counterparty) + ")")),
         zh(one.posted ? kUnresolvedPosted : kUnresolvedNotPosted)});
}

int enterFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) return refuse({zh(kNoFolder), as(folder)});
    return kDone;
}

int open(bank::Books& books, const std::string& number, const std::string& balanceWord) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    accountFile::Record record;
    record.cardNum = number;
    if (!acceptedAmount(balanceWord, record.balance)) return refuse({zh(kBadBalance), as(balanceWord)});
    // Asked before the passwords, and again as the account is opened.
    const bank::Result free = books.mayOpenAccount(number);
    if (free.change != bank::Change::done) return refuseChange(free);
    std::string password;
    if (newPassword(password) != kDone) return kRefused;
    // The digest takes a while: before the change, which may hold the bank.
    record.password = storedPassword::make(password);
    const bank::Result opened = books.openAccount(record);
    if (opened.change != bank::Change::done) return refuseChange(opened);
    say({zh(kOpened), as(number), zh(kBalanceWord), as(decimal::format(record.balance))});
    return kDone;
}

int passwd(bank::Books& books, const std::string& number) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    const bank::Result usable = books.mayChangePassword(number);
    if (usable.change != bank::Change::done) return refuseChange(usable);
    std::string password;
    if (newPassword(password) != kDone) return kRefused;
    const bank::Result changed = books.setPassword(number, storedPassword::make(password), "");
    if (changed.change != bank::Change::done) return refuseChange(changed);
    say({zh(kPasswordChanged), as(number)});
    return kDone;
}

int list(bank::Books& books, adminTable::Form form) {
    std::vector<bank::Listed> accounts;
    {
        adminProgress::ProgressWalk walk("list");
        accounts = books.accounts(&walk);
    }
    std::vector<adminTable::Account> rows;
    for (const bank::Listed& one : accounts) {
        rows.push_back({one.record.cardNum, one.record.balance, storedPassword::isStoredForm(one.record.password), one.kept});
    }
    adminTable::writeAccounts(form, rows);
    return kDone;
}

int check(bank::Books& books) {
    int problems = 0;
    {
        adminProgress::ProgressWalk walk("check");
        books.check([&problems](const bank::Finding& finding) { problems += sayFinding(finding) ? 1 : 0; }, &walk);
    }
    if (problems == 0) {
        say({zh(kNoProblems)});
        return kDone;
    }
    say({zh(kProblemsHead), as(std::to_string(problems)), zh(kProblemsTail)});
    return kRefused;
}

int upgrade(bank::Books& books) {
    const std::vector<accountFile::Record> bare = books.barePasswords();
    // The digests take a while: before any change, and on every core. An
    // account changed meanwhile is left to the next run.
    std::vector<std::string> passwords;
    for (const accountFile::Record& one : bare) passwords.push_back(one.password);
    const std::vector<std::string> stored = adminDigests::storedForms(passwords, "upgrade");
    int upgraded = 0;
    {
        const std::unique_ptr<bank::Hold> hold = books.hold();
        for (std::size_t i = 0; i < bare.size(); ++i) {
            const bank::Result changed = books.setPassword(bare[i].cardNum, stored[i], bare[i].password);
            if (changed.change == bank::Change::writeFailed) return refuseChange(changed);
            if (changed.change != bank::Change::done) continue;
            say({zh(kUpgraded), as(bare[i].cardNum)});
            ++upgraded;
        }
    }
    say({zh(kUpgradedHead), as(std::to_string(upgraded)), zh(kUpgradedTail)});
    return kDone;
}

int release(bank::Books& books, const std::string& number) {
    if (!machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    // Asked first, so that a refusal takes nothing (a folder's lock file
    // would be made).
    const bank::Result kept = books.mayRelease(number);
    if (kept.change != bank::Change::done) return refuseChange(kept);
    const bank::Result released = books.release(number);
    if (released.change != bank::Change::done) return refuseChange(released);
    say({zh(kReleased), as(number)});
    return kDone;
}

}  // namespace admin
