// Durable writes and their recovery.
#include "bankFiles.h"

#include "fatal.h"
#include "fileNames.h"
#include "intentRecord.h"
#include "lockFile.h"
#include "storedPassword.h"

namespace bank::folder {

bool prepareFile(const std::string& name, const std::string& content, platform::PreparedFile& prepared) {
    // Renaming over a symbolic link would replace it by a copy: the file it
    // names would keep its old content, and another reader of it would
    // still see that. Such a file is refused, named.
    if (platform::isLink(name)) fatalBankFile(name);
    return platform::prepareFile(name, fileNames::temporaryFor(name), content, prepared);
}

std::string identityOf(const platform::PreparedFile& prepared) { return platform::fileIdentity(prepared.temporary); }

bool replaceFile(const std::string& name, const std::string& content) {
    platform::PreparedFile prepared;
    if (!prepareFile(name, content, prepared)) return false;
    return platform::commitFile(prepared);
}

bool writeLocked(accountFile::Record record) {
    record.password = storedPassword::storedFormOf(record.password);
    return replaceLocked(fileNames::accountFile(record.cardNum), accountFile::content(record));
}

bool replaceLocked(const std::string& name, const std::string& content) {
    platform::PreparedFile prepared;
    if (!prepareFile(name, content, prepared)) return false;
    // A lock lost meanwhile: nothing written, and the caller says so.
    if (!lockStillHeld()) {
        platform::discardFile(prepared);
        return false;
    }
    return platform::commitFile(prepared);
}

namespace {

// The record stays for the operator under a name that says it was not replayed.
void setAside(const std::string& record) {
    if (!platform::moveAside(record, fileNames::setAsideIntent())) fatalBankFile(record);
}

// What the file of a change holds now: the file the transfer read, the file
// it wrote, or neither. A record that names its files' identities (this
// version's) asks for the very file, not only its bytes: an account that
// returned to the same bytes through later postings is another file.
enum class Holds { old, fresh, neither };

Holds holds(const intentRecord::Change& change) {
    std::string now;
    if (platform::readSmallFile(change.name, intentRecord::kMaxBytes, now) != platform::SmallRead::ok) return Holds::neither;
    const bool byIdentity = !change.oldIdentity.empty();
    const std::string identity = byIdentity ? platform::fileIdentity(change.name) : std::string();
    if (now == change.newContent && (!byIdentity || identity == change.newIdentity)) return Holds::fresh;
    if (now == change.oldContent && (!byIdentity || identity == change.oldIdentity)) return Holds::old;
    return Holds::neither;
}

// A torn record may be dropped only when neither of its files shows any of
// its changes: as far as it can still be read, both hold what the transfer
// read. Anything else (a debit made before the record was damaged, a record
// too damaged to tell) is kept for the operator.
bool tornBeforeAnyChange(const std::string& text) {
    intentRecord::Change changes[2];
    return intentRecord::readTorn(text, changes) && holds(changes[0]) == Holds::old && holds(changes[1]) == Holds::old;
}

// Completes the whole record `record` whose changes are `changes`, or sets
// it aside when a file is neither the one it read nor the one it wrote.
void complete(const std::string& record, intentRecord::Change changes[2]) {
    bool replay[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const Holds now = holds(changes[i]);
        if (now == Holds::neither) {
            setAside(record);
            return;
        }
        replay[i] = now == Holds::old;
    }
    // The files still to be written are prepared first; a record that names
    // identities is then brought up to date with theirs, so that a machine
    // that dies during this recovery leaves a record naming the very files.
    platform::PreparedFile prepared[2];
    bool preparedOk[2] = {false, false};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        if (!replay[i]) continue;
        ok = prepareFile(changes[i].name, changes[i].newContent, prepared[i]);
        preparedOk[i] = ok;
        if (ok && !changes[i].newIdentity.empty()) {
            changes[i].newIdentity = platform::fileIdentity(prepared[i].temporary);
            ok = !changes[i].newIdentity.empty();
        }
    }
    // A bank lock lost meanwhile (its new holder may have completed the
    // record, posted on its accounts since, and taken these temporaries for
    // a dead writer's): nothing is written, and the record, if still there,
    // is left to the lock's holder.
    const bool lost = !lockStillHeld();
    if (ok && !lost && (replay[0] || replay[1]) && !changes[0].oldIdentity.empty()) {
        ok = replaceFile(record, intentRecord::write(changes));
    }
    if (!ok || lost) {
        for (int i = 0; i < 2; ++i) {
            if (preparedOk[i]) platform::discardFile(prepared[i]);
        }
        if (lost || !lockStillHeld()) return;
        fatalOutput();
    }
    for (int i = 0; i < 2; ++i) {
        if (replay[i] && !platform::commitFile(prepared[i])) fatalOutput();
    }
    if (!platform::removeFile(record)) fatalBankFile(record);
}

// Completes, sets aside or drops the transfer record `record`, if any.
void recoverTransfer(const std::string& record) {
    std::string text;
    switch (platform::readSmallFile(record, intentRecord::kMaxBytes, text, false)) {
        case platform::SmallRead::missing:
            return;
        case platform::SmallRead::ok:
            break;
        case platform::SmallRead::tooLarge:
            setAside(record);
            return;
        case platform::SmallRead::denied:
        case platform::SmallRead::notRegular:
        case platform::SmallRead::failed:
            fatalBankFile(record);
    }
    intentRecord::Change changes[2];
    switch (intentRecord::read(text, changes)) {
        case intentRecord::Read::torn:
            if (!tornBeforeAnyChange(text)) {
                setAside(record);
            } else if (!platform::removeFile(record)) {
                fatalBankFile(record);
            }
            return;
        case intentRecord::Read::unusable:
            setAside(record);
            return;
        case intentRecord::Read::whole:
            complete(record, changes);
            return;
    }
}

}  // namespace

void removeStaleTemporaries(const std::function<bool(const std::string& target)>& stale) {
    const std::string folder = fileNames::kTemporaryFolder;
    // One look-up at every posting, where the folder is there.
    if (!platform::isFolder(folder)) {
        if (platform::exists(folder)) fatalBankFile(folder);
        return;
    }
    for (const std::string& name : platform::listFolder(folder)) {
        const std::string entry = folder + "/" + name;
        const fileNames::Parsed parsed = fileNames::parse(entry);
        // Asked right before each removal: on a lost bank lock, the
        // temporaries of its new holder look like a dead writer's.
        if (parsed.kind == fileNames::Kind::temporary && stale(parsed.target) && lockStillHeld()) {
            platform::removeFile(entry);
        }
    }
}

void recover() {
    recoverTransfer(fileNames::kIntent);
    for (int slot = 0; slot < fileNames::kIntentSlots; ++slot) recoverTransfer(fileNames::intent(slot));
    removeStaleTemporaries([](const std::string&) { return true; });
}

}  // namespace bank::folder
