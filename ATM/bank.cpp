// Postings under the bank lock, and the marks of kept cards.
#include "bank.h"

#include "bankFiles.h"
#include "fatal.h"
#include "fileNames.h"
#include "intentRecord.h"
#include "platform.h"
#include "storedPassword.h"

namespace bank {

std::string keptMarkName(const std::string& cardNum) { return fileNames::keptMark(cardNum); }

std::string triesName(const std::string& cardNum) { return fileNames::tries(cardNum); }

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

// `current` takes the record's balance, and its password when stored.
void take(account& current, const accountFile::Record& record) {
    const std::string password = storedPassword::isStoredForm(record.password) ? record.password : current.getPassword();
    current = account::withStoredPassword(record.cardNum, password, decimal::toFloat(record.balance));
}

// Whether `balance` may stand in a file; the outcome that refuses it if not.
bool recordable(const decimal::Number& balance, Outcome& refusal) {
    switch (decimal::rangeOf(balance)) {
        case decimal::Range::ok:
            return true;
        case decimal::Range::tooLarge:
            refusal = Outcome::tooLarge;
            return false;
        case decimal::Range::tooSmall:
            refusal = Outcome::tooPrecise;
            return false;
    }
    return false;
}

// Writes a changed account of the card in the machine and takes it in. The
// password line is written as it stands (a bare one gets its stored form at
// the next login, never here: no digest runs while the lock is held).
void post(account& current, accountFile::Record record) {
    if (!replaceFile(accountFile::fileName(record.cardNum), accountFile::content(record))) fatalOutput();
    take(current, record);
}

}  // namespace

CardState openCard(const std::string& cardNum) {
    Lock lock;
    accountFile::Record record;
    if (accountFile::read(cardNum, record) != accountFile::Problem::none) return CardState::missing;
    return isKeptLocked(cardNum) ? CardState::kept : CardState::ok;
}

namespace {

// Wrong tries in a row recorded for a card (0 when none).
int triesOf(const std::string& cardNum) {
    std::string text;
    if (platform::readSmallFile(triesName(cardNum), 16, text) != platform::SmallRead::ok) return 0;
    int count = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9' && count < 100) count = count * 10 + (c - '0');
    }
    return count;
}

// Under the lock: the card is kept and its count cleared.
void keepLocked(const std::string& cardNum) {
    if (!replaceFile(keptMarkName(cardNum), "kept\r\n")) fatalOutput();
    if (!platform::removeFile(triesName(cardNum))) fatalOutput();
}

// Equal texts, in time that does not depend on where they differ.
bool sameText(const std::string& a, const std::string& b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

Try tryPassword(const std::string& cardNum, const std::string& typed, account& into) {
    accountFile::Record record;
    int count = 0;
    {
        Lock lock;
        if (accountFile::read(cardNum, record) != accountFile::Problem::none) return Try::missing;
        if (isKeptLocked(cardNum)) return Try::kept;
        count = triesOf(cardNum) + 1;
        if (count > 3) {
            // A third wrong try was counted, but the machine died before it
            // kept the card.
            keepLocked(cardNum);
            return Try::kept;
        }
        if (!replaceFile(triesName(cardNum), std::to_string(count) + "\r\n")) fatalOutput();
    }
    const bool stored = storedPassword::isStoredForm(record.password);
    const bool right = stored ? storedPassword::verify(record.password, typed) : sameText(record.password, typed);
    if (!right) {
        if (count < 3) return Try::wrong;
        Lock lock;
        keepLocked(cardNum);
        return Try::confiscated;
    }
    const std::string storedForm = stored ? record.password : storedPassword::make(record.password);
    Lock lock;
    accountFile::Record now;
    if (accountFile::read(cardNum, now) != accountFile::Problem::none) return Try::missing;
    if (!platform::removeFile(triesName(cardNum))) fatalOutput();
    if (!stored && now.password == record.password) {
        // The bare password the customer has just given is replaced by its
        // stored form (made above, outside the lock).
        now.password = storedForm;
        if (!replaceFile(accountFile::fileName(now.cardNum), accountFile::content(now))) fatalOutput();
    }
    into = account::withStoredPassword(now.cardNum, storedPassword::isStoredForm(now.password) ? now.password : storedForm,
                                       decimal::toFloat(now.balance));
    return Try::right;
}

bool accountExists(const std::string& cardNum) { return openCard(cardNum) != CardState::missing; }

namespace {

// Adds `amount` to the balance of the card in the machine, or takes it off
// (when the balance covers it).
Outcome postToBalance(account& current, const decimal::Number& amount, bool withdrawal) {
    Lock lock;
    accountFile::Record record = mustRead(current.getCardNum());
    take(current, record);
    if (withdrawal && decimal::compare(record.balance, amount) < 0) return Outcome::notCovered;
    decimal::Number balance;
    const bool exact = withdrawal ? decimal::subtract(record.balance, amount, balance)
                                  : decimal::add(record.balance, amount, balance);
    if (!exact) return Outcome::tooPrecise;
    Outcome refusal = Outcome::tooPrecise;
    if (!recordable(balance, refusal)) return refusal;
    record.balance = balance;
    post(current, record);
    return Outcome::done;
}

}  // namespace

Outcome deposit(account& current, const decimal::Number& amount) { return postToBalance(current, amount, false); }

Outcome withdraw(account& current, const decimal::Number& amount) { return postToBalance(current, amount, true); }

Outcome transfer(account& current, const std::string& target, const decimal::Number& amount) {
    Lock lock;
    intentRecord::Change changes[2];
    accountFile::Record from = mustRead(current.getCardNum(), &changes[0].oldContent);
    accountFile::Record to = mustRead(target, &changes[1].oldContent);
    take(current, from);
    if (decimal::compare(from.balance, amount) < 0) return Outcome::notCovered;
    decimal::Number fromBalance, toBalance;
    Outcome refusal = Outcome::tooPrecise;
    if (!decimal::subtract(from.balance, amount, fromBalance)) return Outcome::tooPrecise;
    if (!decimal::add(to.balance, amount, toBalance)) return Outcome::tooPrecise;
    if (!recordable(fromBalance, refusal) || !recordable(toBalance, refusal)) return refusal;
    from.balance = fromBalance;
    to.balance = toBalance;

    // Both new files are prepared in full, then the intent record (each
    // file's old and new content) makes the pair durable before either file
    // is replaced: from then on a machine that dies is completed by whoever
    // takes the lock next.
    changes[0].name = accountFile::fileName(from.cardNum);
    changes[0].newContent = accountFile::content(from);
    changes[1].name = accountFile::fileName(to.cardNum);
    changes[1].newContent = accountFile::content(to);
    platform::PreparedFile prepared[2];
    if (!prepareFile(changes[0].name, changes[0].newContent, prepared[0])) fatalOutput();
    if (!prepareFile(changes[1].name, changes[1].newContent, prepared[1])) {
        platform::discardFile(prepared[0]);
        fatalOutput();
    }
    if (!replaceFile(fileNames::kIntent, intentRecord::write(changes))) {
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
    if (!platform::removeFile(fileNames::kIntent)) fatalOutput();
    take(current, from);
    return Outcome::done;
}

void changePassword(account& current, const std::string& newPassword) {
    const std::string stored = storedPassword::make(newPassword);
    Lock lock;
    accountFile::Record record = mustRead(current.getCardNum());
    record.password = stored;
    post(current, record);
}

void refresh(account& current) {
    Lock lock;
    take(current, mustRead(current.getCardNum()));
}

void returnCard(account& current) {
    Lock lock;
    post(current, mustRead(current.getCardNum()));
}

void keepCard(const std::string& cardNum) {
    Lock lock;
    keepLocked(cardNum);
}

bool writeLocked(accountFile::Record record) {
    record.password = storedPassword::storedFormOf(record.password);
    return replaceFile(accountFile::fileName(record.cardNum), accountFile::content(record));
}

bool isKeptLocked(const std::string& cardNum) { return platform::exists(keptMarkName(cardNum)); }

bool releaseLocked(const std::string& cardNum) {
    if (!isKeptLocked(cardNum)) return false;
    return platform::removeFile(triesName(cardNum)) && platform::removeFile(keptMarkName(cardNum));
}

}  // namespace bank
