// The bank lock's byte ranges and their waits.
#include "bankLock.h"

#include <chrono>
#include <map>
#include <thread>

#include "bankFiles.h"
#include "databaseAddress.h"
#include "fatal.h"
#include "fileNames.h"
#include "lockFile.h"
#include "platform.h"

namespace bank::folder {
namespace {

// Byte 0 is kept free; bytes 1 to kIntentSlots are the record slots; an
// account's byte lies at kFirstAccountByte or beyond.
constexpr std::uint64_t kFirstAccountByte = 1024;
constexpr std::uint64_t kAccountBytes = std::uint64_t(1) << 31;

// One descriptor (lockFile.h), shared by every lock of the process. It stays
// open between holds (opening and closing it at every posting cost the
// posting more than the rest of its lock), and is used again only while it
// is still the file the folder names; every lock on it is released by name.
int g_wholeDepth = 0;
std::map<std::uint64_t, int> g_held;  // byte -> nested holds

bool nothingHeld() { return g_wholeDepth == 0 && g_held.empty(); }

// Before the first hold: stops wait, and the file is opened unless the one
// still open is the folder's (a file removed or replaced since is closed).
void beginHolding() {
    if (!nothingHeld()) return;
    platform::deferStops();
    if (lockFile().handle >= 0 && lockStillHeld()) return;
    platform::unlockFile(lockFile());
    if (!platform::openLockFile(fileNames::kLock, lockFile())) fatalBankFile(fileNames::kLock);
}

// After the last release: stops may come.
void endHolding() {
    if (!nothingHeld()) return;
    platform::allowStops();
}

// Once a lock is taken: a bank moved into a database (`atm_admin import`,
// which writes its mark under the whole bank's lock, so that it is there
// before any lock taken after it) is served here no more.
void refuseMoved() {
    std::string database;
    if (!movedMark(database)) return;
    // Not held while the fatal path waits for a key: other machines go on
    // to their own refusal.
    platform::unlockFile(lockFile());
    fatalBankMoved(database);
}

// Once an account's locks are taken: a folder an export never finished serves
// no account, also to a machine that started on it while it was still empty.
// An export that fails after writing the accounts leaves them there beside
// its mark, and the database they came from serves them again.
void refuseUnfinished() {
    if (!platform::mayExist(fileNames::kExportUnfinished)) return;
    // Once the locks are let go the machine stops, whatever becomes of the
    // mark meanwhile.
    platform::unlockFile(lockFile());
    fatalBankFile(fileNames::kExportUnfinished);
}

void holdByte(std::uint64_t byte) {
    beginHolding();
    if (g_held[byte]++ > 0) return;
    if (!platform::lockRange(lockFile(), byte, 1, kLongWaitMs, longWaitNotice())) fatalBankFile(fileNames::kLock);
}

void releaseByte(std::uint64_t byte) {
    auto held = g_held.find(byte);
    if (held == g_held.end()) return;
    if (--held->second == 0) {
        g_held.erase(held);
        platform::unlockRange(lockFile(), byte, 1);
    }
    endHolding();
}

std::uint64_t slotByte(int slot) { return 1 + static_cast<std::uint64_t>(slot); }

// FNV-1a of the number, spread over the accounts' bytes; two numbers that
// meet on one byte only wait for each other.
std::uint64_t accountByte(const std::string& cardNum) {
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : cardNum) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return kFirstAccountByte + h % kAccountBytes;
}

// Whether a transfer record exists whose writer holds its slot no longer
// (it died, or finished a moment ago: recovery then finds nothing). Costs a
// look-up per slot, whatever the number of accounts.
bool deadRecordFound() {
    if (platform::exists(fileNames::kIntent)) return true;
    for (int slot = 0; slot < fileNames::kIntentSlots; ++slot) {
        if (!platform::exists(fileNames::intent(slot))) continue;
        switch (platform::tryLockRange(lockFile(), slotByte(slot), 1)) {
            case platform::LockTry::taken:
                platform::unlockRange(lockFile(), slotByte(slot), 1);
                return true;
            case platform::LockTry::busy:
                break;
            case platform::LockTry::failed:
                fatalBankFile(fileNames::kLock);
        }
    }
    return false;
}

// Whether the bank's temporary for `target` was left by a dead writer: a
// writer holds the byte of what it writes (its account's, its record
// slot's) while its temporary exists, and each temporary's name is its
// writer's alone, so one found while nobody holds that byte stays stale.
// Older forms are left to the whole bank's lock.
bool isDeadWriters(const std::string& target) {
    const fileNames::Parsed parsed = fileNames::parse(target);
    std::uint64_t byte = 0;
    switch (parsed.kind) {
        case fileNames::Kind::account:
        case fileNames::Kind::keptMark:
        case fileNames::Kind::tries:
            byte = accountByte(parsed.number);
            break;
        case fileNames::Kind::intent:
            if (parsed.slot < 0) return false;
            byte = slotByte(parsed.slot);
            break;
        default:
            return false;
    }
    if (g_held.count(byte) > 0) return true;  // this process holds it and writes nothing yet
    if (platform::tryLockRange(lockFile(), byte, 1) != platform::LockTry::taken) return false;
    platform::unlockRange(lockFile(), byte, 1);
    return true;
}

}  // namespace

std::string movedMarkContent(const std::string& where) { return where + "\r\n"; }

bool movedMark(std::string& where) {
    // One look-up when there is no mark, as at every posting. A link to
    // nothing is a mark all the same, one that cannot be read.
    // A look-up that fails reads as a mark.
    if (!platform::mayExist(fileNames::kMoved)) return false;
    const platform::SmallRead read = platform::readSmallFile(fileNames::kMoved, 1024, where);
    if (read == platform::SmallRead::missing && !platform::mayExist(fileNames::kMoved)) return false;
    if (read != platform::SmallRead::ok) where = fileNames::kMoved;
    while (!where.empty() && (where.back() == '\n' || where.back() == '\r')) where.pop_back();
    where = databaseUriOfMark(where);
    return true;
}

void refuseMovedBank() {
    std::string database;
    if (movedMark(database)) fatalBankMoved(database);
}

void refuseUnfinishedExport() {
    if (platform::mayExist(fileNames::kExportUnfinished)) fatalBankFile(fileNames::kExportUnfinished);
}

Lock::Lock() {
    // The operator's commands on a folder an export never finished stop
    // here, naming its mark (the machines already at their start).
    if (nothingHeld()) refuseUnfinishedExport();
    beginHolding();
    if (g_wholeDepth++ > 0) return;
    if (!platform::lockRange(lockFile(), 0, 0, kLongWaitMs, longWaitNotice())) fatalBankFile(fileNames::kLock);
    refuseMoved();
    recover();
}

Lock::~Lock() {
    if (--g_wholeDepth > 0) return;
    platform::unlockRange(lockFile(), 0, 0);
    endHolding();
}

AccountLock::AccountLock(const std::string& cardNum) {
    bytes_[0] = accountByte(cardNum);
    count_ = 1;
    take();
}

AccountLock::AccountLock(const std::string& first, const std::string& second) {
    // Always the lower byte first: two transfers between the same accounts,
    // in either direction, never hold one each while waiting for the other.
    const std::uint64_t a = accountByte(first), b = accountByte(second);
    bytes_[0] = a < b ? a : b;
    bytes_[1] = a < b ? b : a;
    count_ = a == b ? 1 : 2;
    take();
}

void AccountLock::take() {
    if (g_wholeDepth > 0) {
        count_ = 0;
        return;
    }
    for (;;) {
        const bool outermost = nothingHeld();
        for (int i = 0; i < count_; ++i) holdByte(bytes_[i]);
        // An inner lock names accounts the outer one holds and has checked.
        if (!outermost) return;
        // The marks once all these accounts are held, before anything is
        // read or written under them.
        refuseMoved();
        refuseUnfinished();
        // Checked once these accounts are held: a machine that died posting
        // on them left its record before it let go of them.
        if (!deadRecordFound()) {
            removeStaleTemporaries(isDeadWriters);
            return;
        }
        for (int i = count_ - 1; i >= 0; --i) releaseByte(bytes_[i]);
        Lock whole;
    }
}

AccountLock::~AccountLock() {
    for (int i = count_ - 1; i >= 0; --i) releaseByte(bytes_[i]);
}

RecordSlot::RecordSlot() {
    if (g_wholeDepth > 0) {
        // The whole bank is held: no other record is being written.
        for (slot_ = 0; slot_ + 1 < fileNames::kIntentSlots; ++slot_) {
            if (!platform::exists(fileNames::intent(slot_))) break;
        }
        return;
    }
    for (;;) {
        for (int slot = 0; slot < fileNames::kIntentSlots; ++slot) {
            switch (platform::tryLockRange(lockFile(), slotByte(slot), 1)) {
                case platform::LockTry::taken:
                    // A record there is a dead machine's, for the recovery.
                    if (!platform::exists(fileNames::intent(slot))) {
                        slot_ = slot;
                        locked_ = true;
                        return;
                    }
                    platform::unlockRange(lockFile(), slotByte(slot), 1);
                    break;
                case platform::LockTry::busy:
                    break;
                case platform::LockTry::failed:
                    fatalBankFile(fileNames::kLock);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

RecordSlot::~RecordSlot() {
    if (locked_) platform::unlockRange(lockFile(), slotByte(slot_), 1);
}

}  // namespace bank::folder
