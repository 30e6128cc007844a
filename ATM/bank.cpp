// Postings under the bank lock, the transfer's intent record and its
// recovery.
#include "bank.h"

#include <cstdio>
#include <cstdlib>

#include "fatal.h"
#include "platform.h"
#include "storedPassword.h"

namespace bank {

const char* const kLockName = ".atm-bank.lock";
const char* const kIntentName = ".atm-transfer.intent";

std::string keptMarkName(const std::string& cardNum) { return "." + cardNum + ".kept"; }

std::string triesName(const std::string& cardNum) { return "." + cardNum + ".tries"; }

std::string tryingName(const std::string& cardNum) { return "." + cardNum + ".trying"; }

bool isTemporaryName(const std::string& name) {
    // "." + target + "." + pid + "-" + 8 hex digits + ".tmp"
    const std::string tail = ".tmp";
    if (name.size() < 1 + 1 + 1 + 1 + 1 + 8 + tail.size() || name[0] != '.') return false;
    if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
    std::size_t at = name.size() - tail.size();
    for (int i = 0; i < 8; ++i) {
        const char c = name[--at];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    if (name[--at] != '-') return false;
    std::size_t digits = 0;
    while (at > 1 && name[at - 1] >= '0' && name[at - 1] <= '9') --at, ++digits;
    return digits > 0 && at > 1 && name[at - 1] == '.';
}

namespace {

// fcntl locks belong to the process: a second descriptor of the lock file,
// once closed, would drop the lock. Nested Locks therefore share the first.
int g_depth = 0;
platform::FileLock g_lock;

// An intent record is small: two account files and a header.
constexpr std::size_t kMaxIntentBytes = 16384;
constexpr char kIntentMagic[] = "atm-transfer-intent 1";

// FNV-1a, 64 bits: enough to tell a whole record from a torn one.
std::string checksum(const std::string& text) {
    unsigned long long h = 14695981039346656037ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char out[24];
    std::snprintf(out, sizeof out, "%016llx", h);
    return out;
}

// Magic line, "<body length> <checksum>" line, then the body: for each file
// its name, a line end, its length, a line end and its content.
std::string intentText(const std::string names[2], const std::string contents[2]) {
    std::string body;
    for (int i = 0; i < 2; ++i) body += names[i] + "\n" + std::to_string(contents[i].size()) + "\n" + contents[i];
    return std::string(kIntentMagic) + "\n" + std::to_string(body.size()) + " " + checksum(body) + "\n" + body;
}

bool takeLine(const std::string& text, std::size_t& at, std::string& line) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

bool takeLength(const std::string& text, std::size_t& at, std::size_t& length) {
    std::string line;
    if (!takeLine(text, at, line) || line.empty() || line.size() > 6) return false;
    length = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// True when `text` is a whole intent record naming two account files whose
// contents read as their accounts.
bool parseIntent(const std::string& text, std::string names[2], std::string contents[2]) {
    std::size_t at = 0;
    std::string line;
    if (!takeLine(text, at, line) || line != kIntentMagic) return false;
    if (!takeLine(text, at, line)) return false;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    const std::string body = text.substr(at);
    if (line.substr(0, space) != std::to_string(body.size()) || line.substr(space + 1) != checksum(body)) return false;
    std::size_t pos = 0;
    for (int i = 0; i < 2; ++i) {
        std::size_t length = 0;
        if (!takeLine(body, pos, names[i]) || !takeLength(body, pos, length) || pos + length > body.size()) return false;
        contents[i] = body.substr(pos, length);
        pos += length;
        const std::string suffix = ".txt";
        if (names[i].size() <= suffix.size() || names[i].compare(names[i].size() - 4, 4, suffix) != 0) return false;
        const std::string number = names[i].substr(0, names[i].size() - 4);
        accountFile::Record record;
        if (accountFile::parse(number, contents[i], record) != accountFile::Problem::none) return false;
        if (!accountFile::isSafeCardNumber(number) || !storedPassword::isStoredForm(record.password)) return false;
    }
    return pos == body.size();
}

// Replaces `name` with `content` durably; false leaves it as it was.
bool replaceFile(const std::string& name, const std::string& content) {
    platform::PreparedFile prepared;
    if (!platform::prepareFile(name, content, prepared)) return false;
    return platform::commitFile(prepared);
}

// Completes a transfer a dead machine left recorded, or drops a torn record;
// then removes temporary files that no living writer owns (every writer holds
// the lock while its temporary files exist).
void recover() {
    std::string text;
    const platform::SmallRead r = platform::readSmallFile(kIntentName, kMaxIntentBytes, text);
    if (r != platform::SmallRead::missing) {
        std::string names[2], contents[2];
        if (r == platform::SmallRead::ok && parseIntent(text, names, contents)) {
            for (int i = 0; i < 2; ++i) {
                if (!replaceFile(names[i], contents[i])) fatalOutput();
            }
        }
        if (!platform::removeFile(kIntentName)) fatalOutput();
    }
    for (const std::string& name : platform::listFolder(".")) {
        if (isTemporaryName(name)) platform::removeFile(name);
    }
}

// The account of `cardNum`, which must exist: the fatal input path otherwise.
accountFile::Record mustRead(const std::string& cardNum) {
    accountFile::Record record;
    if (accountFile::read(cardNum, record) != accountFile::Problem::none) fatalInput();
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
            refusal = Outcome::tooSmall;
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

Lock::Lock() {
    if (g_depth++ > 0) return;
    platform::deferStops();
    if (!platform::lockFile(kLockName, g_lock)) fatalOutput();
    recover();
}

Lock::~Lock() {
    if (--g_depth > 0) return;
    platform::unlockFile(g_lock);
    platform::allowStops();
}

bool accountExists(const std::string& cardNum) {
    Lock lock;
    accountFile::Record record;
    return accountFile::read(cardNum, record) == accountFile::Problem::none;
}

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
    accountFile::Record from = mustRead(current.getCardNum());
    accountFile::Record to = mustRead(target);
    take(current, from);
    if (decimal::compare(from.balance, amount) < 0) return Outcome::notCovered;
    decimal::Number fromBalance, toBalance;
    Outcome refusal = Outcome::tooPrecise;
    if (!decimal::subtract(from.balance, amount, fromBalance)) return Outcome::tooPrecise;
    if (!decimal::add(to.balance, amount, toBalance)) return Outcome::tooPrecise;
    if (!recordable(fromBalance, refusal) || !recordable(toBalance, refusal)) return refusal;
    from.balance = fromBalance;
    to.balance = toBalance;

    // Both new files are prepared in full, then the intent record makes the
    // pair durable before either file is replaced: from then on a machine
    // that dies is completed by whoever takes the lock next.
    const std::string names[2] = {accountFile::fileName(from.cardNum), accountFile::fileName(to.cardNum)};
    const std::string contents[2] = {accountFile::content(from), accountFile::content(to)};
    platform::PreparedFile prepared[2];
    if (!platform::prepareFile(names[0], contents[0], prepared[0])) fatalOutput();
    if (!platform::prepareFile(names[1], contents[1], prepared[1])) {
        platform::discardFile(prepared[0]);
        fatalOutput();
    }
    if (!replaceFile(kIntentName, intentText(names, contents))) {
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
    if (!platform::removeFile(kIntentName)) fatalOutput();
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

accountFile::Problem readLocked(const std::string& cardNum, accountFile::Record& record) {
    return accountFile::read(cardNum, record);
}

bool writeLocked(accountFile::Record record) {
    record.password = storedPassword::storedFormOf(record.password);
    return replaceFile(accountFile::fileName(record.cardNum), accountFile::content(record));
}

bool replaceLocked(const std::string& name, const std::string& content) { return replaceFile(name, content); }

}  // namespace bank
