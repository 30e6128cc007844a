// The folder engine: its entry, its start, and its postings, each under the
// lock of its accounts; a password try is the bank's try rule on the
// card's store (cards.h).
#include "folderEngine.h"

#include "bankFiles.h"
#include "bankLock.h"
#include "bankText.h"
#include "cards.h"
#include "cardFiles.h"
#include "postingRules.h"
#include "fatal.h"
#include "fileNames.h"
#include "intentRecord.h"
#include "platform.h"
#include "lockFile.h"
#include "storedPassword.h"

namespace bank {

using folder::AccountLock;
using folder::identityOf;
using folder::isKeptLocked;
using folder::lockStillHeld;
using folder::prepareFile;
using folder::RecordSlot;
using folder::replaceFile;

namespace {

std::unique_ptr<Engine> openFolder(const std::string&, bool) { return std::unique_ptr<Engine>(new FolderEngine()); }
std::unique_ptr<Books> openFolderBooks() { return std::unique_ptr<Books>(new FolderBooks()); }

}  // namespace

EngineEntry folderEntry() { return {"folder", {}, bankText::kFolder, openFolder, openFolderBooks}; }

FolderEngine::FolderEngine() {
    folder::refuseUnfinishedExport();
    folder::refuseMovedBank();
}

std::string FolderEngine::name() const { return language::pick(bankText::kFolder); }

Books* FolderEngine::books() { return &books_; }

CardState FolderEngine::openCard(const std::string& cardNum) {
    AccountLock lock(cardNum);
    accountFile::Record record;
    if (accountFile::read(cardNum, record) != accountFile::Problem::none) return CardState::missing;
    return isKeptLocked(cardNum) ? CardState::kept : CardState::ok;
}

// A password try: the rule of tryRule.h on the card's store in the folder
// (cards.h).
Try FolderEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                              accountFile::Record& into) {
    return tryRule::tryPassword(*folder::tryStore(cardNum), typed, wrongBefore, into);
}

namespace {

// The account of `cardNum`, which must exist: the fatal input path otherwise.
// The file's bytes go to `content` when asked for.
accountFile::Record mustRead(const std::string& cardNum, std::string* content = nullptr) {
    accountFile::Record record;
    std::string text;
    if (accountFile::read(cardNum, record, text) != accountFile::Problem::none) fatalInput();
    if (content != nullptr) *content = text;
    return record;
}

// Writes a changed account of the card in the machine and takes it in. The
// password line is written as it stands (a bare one gets its stored form at
// the next login, never here: no digest runs while the lock is held).
// False, writing nothing, when the bank lock was lost since the account was
// read (its file removed or replaced): the caller makes the posting again.
bool post(accountFile::Record& current, accountFile::Record record) {
    platform::PreparedFile prepared;
    // Another machine that holds the lock on a new file takes this one's
    // temporary for a dead writer's, and may remove it.
    if (!prepareFile(fileNames::accountFile(record.cardNum), accountFile::content(record), prepared)) {
        if (!lockStillHeld()) return false;
        fatalOutput();
    }
    if (!lockStillHeld()) {
        platform::discardFile(prepared);
        return false;
    }
    if (!platform::commitFile(prepared)) fatalOutput();
    take(current, record);
    return true;
}

}  // namespace

bool FolderEngine::accountExists(const std::string& cardNum) {
    AccountLock lock(cardNum);
    accountFile::Record record;
    return accountFile::read(cardNum, record) == accountFile::Problem::none;
}

namespace {

// Adds `amount` to the balance of the card in the machine, or takes it off
// (when the balance covers it).
Outcome postToBalance(accountFile::Record& current, const decimal::Number& amount, bool withdrawal) {
    for (;;) {
        AccountLock lock(current.cardNum);
        accountFile::Record record = mustRead(current.cardNum);
        take(current, record);
        decimal::Number balance;
        const Outcome outcome =
            balanceAfter(Held{record.balance, isKeptLocked(current.cardNum)}, amount, withdrawal, balance);
        if (outcome != Outcome::done) return outcome;
        record.balance = balance;
        if (post(current, record)) return Outcome::done;
    }
}

}  // namespace

Outcome FolderEngine::deposit(accountFile::Record& current, const decimal::Number& amount) {
    return postToBalance(current, amount, false);
}

Outcome FolderEngine::withdraw(accountFile::Record& current, const decimal::Number& amount) {
    return postToBalance(current, amount, true);
}

namespace {

// One try of a transfer; `lost` when the bank lock was lost before anything
// was written (see post).
Outcome transferOnce(accountFile::Record& current, const std::string& target, const decimal::Number& amount, bool& lost) {
    AccountLock lock(current.cardNum, target);
    intentRecord::Change changes[2];
    accountFile::Record from = mustRead(current.cardNum, &changes[0].oldContent);
    accountFile::Record to = mustRead(target, &changes[1].oldContent);
    changes[0].oldIdentity = platform::fileIdentity(fileNames::accountFile(from.cardNum));
    changes[1].oldIdentity = platform::fileIdentity(fileNames::accountFile(to.cardNum));
    if (changes[0].oldIdentity.empty() || changes[1].oldIdentity.empty()) fatalInput();
    take(current, from);
    decimal::Number fromBalance, toBalance;
    const Outcome outcome =
        transferAfter(Held{from.balance, isKeptLocked(from.cardNum)}, to.balance, amount, fromBalance, toBalance);
    if (outcome != Outcome::done) return outcome;
    from.balance = fromBalance;
    to.balance = toBalance;
    // The target may be a hand-made file whose long password line leaves no
    // room for a longer balance (the card's own file, one can log in with, is
    // far from the bound).
    if (!accountFile::fits(to)) return Outcome::tooLarge;

    // Both new files are prepared in full, then the intent record (each
    // file's old and new content) makes the pair durable before either file
    // is replaced: from then on a machine that dies is completed by whoever
    // takes the lock next. The record has a slot of its own, held until it
    // is removed, so that others can tell it from a dead machine's.
    const RecordSlot slot;
    const std::string record = fileNames::intent(slot.number());
    changes[0].name = fileNames::accountFile(from.cardNum);
    changes[0].newContent = accountFile::content(from);
    changes[1].name = fileNames::accountFile(to.cardNum);
    changes[1].newContent = accountFile::content(to);
    platform::PreparedFile prepared[2];
    const bool first = prepareFile(changes[0].name, changes[0].newContent, prepared[0]);
    const bool both = first && prepareFile(changes[1].name, changes[1].newContent, prepared[1]);
    // The record names the very files it replaces and writes, so that it is
    // never replayed over others that happen to hold the same bytes.
    if (both) {
        changes[0].newIdentity = identityOf(prepared[0]);
        changes[1].newIdentity = identityOf(prepared[1]);
    }
    const bool ready = both && !changes[0].newIdentity.empty() && !changes[1].newIdentity.empty();
    // The last moment to give up: from the record on, the transfer is made.
    // A lock lost meanwhile (whose new holder may also have taken these
    // temporaries for a dead writer's) has the transfer made again.
    if (!ready || !lockStillHeld()) {
        if (first) platform::discardFile(prepared[0]);
        if (both) platform::discardFile(prepared[1]);
        if (lockStillHeld()) fatalOutput();
        lost = true;
        return Outcome::done;
    }
    if (!replaceFile(record, intentRecord::write(changes))) {
        platform::discardFile(prepared[0]);
        platform::discardFile(prepared[1]);
        fatalOutput();
    }
    // A failure from here on leaves the intent record, which the next taker
    // of the lock completes.
    if (!platform::commitFile(prepared[0])) {
        platform::discardFile(prepared[1]);
        fatalOutput();
    }
    if (!platform::commitFile(prepared[1])) fatalOutput();
    if (!platform::removeFile(record)) fatalOutput();
    take(current, from);
    return Outcome::done;
}

}  // namespace

Outcome FolderEngine::transfer(accountFile::Record& current, const std::string& target, const decimal::Number& amount) {
    for (;;) {
        bool lost = false;
        const Outcome outcome = transferOnce(current, target, amount, lost);
        if (!lost) return outcome;
    }
}

PasswordChange FolderEngine::changePassword(accountFile::Record& current, const std::string& newPassword) {
    const std::string stored = storedPassword::make(newPassword);
    for (;;) {
        AccountLock lock(current.cardNum);
        accountFile::Record record = mustRead(current.cardNum);
        const PasswordChange change = passwordChange(isKeptLocked(current.cardNum), record.password, current.password);
        if (change != PasswordChange::done) {
            take(current, record);
            return change;
        }
        record.password = stored;
        if (post(current, record)) return PasswordChange::done;
    }
}

void FolderEngine::refresh(accountFile::Record& current) {
    AccountLock lock(current.cardNum);
    take(current, mustRead(current.cardNum));
}

void FolderEngine::returnCard(accountFile::Record& current) {
    for (;;) {
        AccountLock lock(current.cardNum);
        if (post(current, mustRead(current.cardNum))) return;
    }
}

}  // namespace bank
