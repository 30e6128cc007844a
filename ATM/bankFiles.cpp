// Durable writes and their recovery.
#include "bankFiles.h"

#include "fatal.h"
#include "fileNames.h"
#include "intentRecord.h"

namespace bank {

// Replaces bank files through a temporary that is prepared first and committed after, and repairs
// what an interrupted transfer left behind. Recovery reads the intent record, compares both files
// it names with their recorded old and new contents, and then finishes the change, drops the
// record or sets it aside. Stale temporaries are swept last. Lock's constructor runs recovery once
// it has the lock file.
bool prepareFile(const std::string& name, const std::string& content, platform::PreparedFile& prepared) {
    return platform::prepareFile(name, fileNames::temporaryFor(name), content, prepared);
}

bool replaceFile(const std::string& name, const std::string& content) {
    platform::PreparedFile prepared;
    if (!prepareFile(name, content, prepared)) return false;
    return platform::commitFile(prepared);
}

namespace {

// The record stays for the operator under a name that says it was not replayed.
void setAside() {
    if (!platform::moveAside(fileNames::kIntent, fileNames::setAsideIntent())) fatalBankFile(fileNames::kIntent);
}

// Whether each file holds the change's old or new content; `replay[i]` says
// which still holds the old one.
bool applies(const intentRecord::Change changes[2], bool replay[2]) {
    for (int i = 0; i < 2; ++i) {
        std::string now;
        // A file that cannot be read counts as a mismatch, so the record is set aside and not
        // replayed.
        if (platform::readSmallFile(changes[i].name, intentRecord::kMaxBytes, now) != platform::SmallRead::ok) return false;
        if (now != changes[i].oldContent && now != changes[i].newContent) return false;
        replay[i] = now != changes[i].newContent;
    }
    return true;
}

void recoverTransfer() {
    std::string text;
    switch (platform::readSmallFile(fileNames::kIntent, intentRecord::kMaxBytes, text, false)) {
        case platform::SmallRead::missing:
            return;
        case platform::SmallRead::ok:
            break;
        case platform::SmallRead::tooLarge:
            setAside();
            return;
        case platform::SmallRead::denied:
        case platform::SmallRead::notRegular:
        case platform::SmallRead::failed:
            fatalBankFile(fileNames::kIntent);
    }
    intentRecord::Change changes[2];
    bool replay[2] = {false, false};
    switch (intentRecord::read(text, changes)) {
        // A torn record is dropped without touching the files it was about.
        case intentRecord::Read::torn:
            if (!platform::removeFile(fileNames::kIntent)) fatalBankFile(fileNames::kIntent);
            return;
        case intentRecord::Read::unusable:
            setAside();
            return;
        case intentRecord::Read::whole:
            break;
    }
    // Both files are checked before either is written, so a mismatch in the second cannot leave
    // the first changed.
    if (!applies(changes, replay)) {
        setAside();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (replay[i] && !replaceFile(changes[i].name, changes[i].newContent)) fatalOutput();
    }
    // The record goes last. If the process dies after changes[0] is replaced, the next run finds
    // replay as {false, true} and writes only changes[1].
    if (!platform::removeFile(fileNames::kIntent)) fatalBankFile(fileNames::kIntent);
}

void removeStaleTemporaries() {
    const std::string folder = fileNames::kTemporaryFolder;
    if (!platform::exists(folder)) return;
    if (!platform::isFolder(folder)) fatalBankFile(folder);
    for (const std::string& name : platform::listFolder(folder)) {
        // Only names that isTemporary accepts are removed; a failed removal is ignored.
        if (fileNames::isTemporary(name)) platform::removeFile(folder + "/" + name);
    }
}

}  // namespace

void recover() {
    recoverTransfer();
    removeStaleTemporaries();
}

}  // namespace bank
