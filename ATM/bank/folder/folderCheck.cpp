// The folder's findings: the bank lock and the tries' slots held too long,
// then every name of the folder, looked at under the bank lock when it can
// be had.
#include <algorithm>
#include <chrono>
#include <thread>

#include "bankLock.h"
#include "cardFiles.h"
#include "fileNames.h"
#include "folderBooks.h"
#include "intentRecord.h"
#include "longWait.h"
#include "platform.h"
#include "storedPassword.h"

namespace bank {
namespace {

using Kind = Finding::Kind;

// Holds the bank lock, when the folder has one, without what folder::Lock does
// on taking it (completing a transfer, removing temporary files): what is
// found then was left by no living machine. Not for a process that takes
// folder::Lock as well: closing this second descriptor of the lock file would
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

// What keeps the bank lock from `check`: nothing, a lock file that cannot be
// used, or one process that has held it for kLongWaitMs (watched that long,
// so that a busy bank, whose holders change, is not taken for a stuck one).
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
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kLongWaitMs)) {
            return LockState::stuck;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The findings of one name in the folder, told. `held`: the bank lock is
// held, so that no living machine is writing (without it, the bank's
// temporary files may be a living machine's work in progress, and are not
// called left behind).
void checkName(const std::string& name, bool held, const std::function<void(const Finding&)>& found) {
    const auto tell = [&found](Kind kind, const std::string& named) { found({kind, named}); };
    const fileNames::Parsed parsed = fileNames::parse(name);
    const std::string& number = parsed.number;
    switch (parsed.kind) {
        case fileNames::Kind::other:
        case fileNames::Kind::lock:
        case fileNames::Kind::moved:
        case fileNames::Kind::exportUnfinished:
        case fileNames::Kind::temporary:
            return;
        case fileNames::Kind::intent:
            return tell(folder::usableFile(name, false) ? Kind::leftoverIntent : Kind::unusableFile, name);
        case fileNames::Kind::setAsideIntent: {
            // Set aside as found: read again, it tells why it was not replayed.
            std::string text;
            intentRecord::Change changes[2];
            const bool whole = platform::readSmallFile(name, intentRecord::kMaxBytes, text, false) == platform::SmallRead::ok &&
                               intentRecord::read(text, changes) == intentRecord::Read::whole;
            return tell(whole ? Kind::setAsideIntent : Kind::damagedIntent, name);
        }
        case fileNames::Kind::temporaryFolder: {
            if (!platform::isFolder(name)) return tell(Kind::unusableFile, name);
            if (!held) return;
            std::vector<std::string> names = platform::listFolder(name);
            std::sort(names.begin(), names.end());
            for (const std::string& inside : names) {
                const std::string entry = name + "/" + inside;
                if (fileNames::parse(entry).kind == fileNames::Kind::temporary) tell(Kind::staleTemporary, entry);
            }
            return;
        }
        case fileNames::Kind::olderTemporary:
            return tell(Kind::staleTemporary, name);
        case fileNames::Kind::keptMark:
            if (!platform::exists(fileNames::accountFile(number))) return tell(Kind::orphanMark, name);
            // Still a kept card to the machines (a mark is there), but not
            // one `release` can remove.
            if (!folder::usableFile(name, false)) return tell(Kind::unusableFile, name);
            return;
        case fileNames::Kind::tries: {
            int count = 0;
            if (!platform::exists(fileNames::accountFile(number))) return tell(Kind::orphanTries, name);
            if (!folder::usableFile(name, true) || !folder::readTries(number, count)) return tell(Kind::unusableFile, name);
            return;
        }
        case fileNames::Kind::trying:
            // The slots of the tries being checked: a file the machines open
            // for reading and writing, never through a link.
            if (!folder::usableFile(name, false)) tell(Kind::unusableFile, name);
            return;
        case fileNames::Kind::account:
        case fileNames::Kind::unsafeAccount: {
            accountFile::Record record;
            const accountFile::Problem problem = accountFile::read(number, record);
            if (problem != accountFile::Problem::none) {
                Finding finding{Kind::notAccount, name};
                finding.problem = problem;
                return found(finding);
            }
            if (!storedPassword::isStoredForm(record.password)) return tell(Kind::barePassword, name);
            if (record.balance.negative) return tell(Kind::negativeBalance, name);
            return;
        }
    }
}

}  // namespace

void FolderBooks::check(const std::function<void(const Finding&)>& found, Walk* walk) {
    // A folder an export never finished is no bank: what else it holds is
    // not looked at (no lock is taken, no record completed in it).
    if (platform::exists(fileNames::kExportUnfinished)) return found({Kind::unfinishedExport, fileNames::kExportUnfinished});
    // Nor is a folder whose bank moved into a database: the machines refuse
    // it, naming that database.
    Finding moved{Kind::movedBank, fileNames::kMoved};
    if (folder::movedMark(moved.says)) return found(moved);
    long holder = 0;
    const LockState lock = lockState(fileNames::kLock, holder);
    if (lock == LockState::unusable) found({Kind::unusableFile, fileNames::kLock});
    if (lock == LockState::stuck) found({Kind::lockHeld, fileNames::kLock, holder});
    // A try's slot held as long (its machine stopped while it checks) keeps
    // every login of that card waiting. Watched before the bank lock is
    // held: a living machine, its check done, waits for that lock.
    for (const std::string& name : folder::sortedFolder()) {
        if (fileNames::parse(name).kind != fileNames::Kind::trying || !folder::usableFile(name, false)) continue;
        if (lockState(name, holder) != LockState::stuck) continue;
        found({Kind::tryHeld, name, holder});
    }
    // A lock that cannot be had is not waited for: what is found then may
    // be a living machine's work in progress.
    QuietHold hold(lock == LockState::free);
    const std::vector<std::string> names = folder::sortedFolder();
    if (walk != nullptr) walk->start(names.size());
    for (const std::string& name : names) {
        if (walk != nullptr) walk->step();
        checkName(name, lock == LockState::free, found);
    }
}

}  // namespace bank
