// Durable writes and their recovery.
#include "bankFiles.h"

#include "fatal.h"
#include "fileNames.h"
#include "intentRecord.h"

namespace bank {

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
void setAside(const std::string& record) {
    if (!platform::moveAside(record, fileNames::setAsideIntent())) fatalBankFile(record);
}

// Whether each file holds the change's old or new content; `replay[i]` says
// which still holds the old one.
bool applies(const intentRecord::Change changes[2], bool replay[2]) {
    for (int i = 0; i < 2; ++i) {
        std::string now;
        if (platform::readSmallFile(changes[i].name, intentRecord::kMaxBytes, now) != platform::SmallRead::ok) return false;
        if (now != changes[i].oldContent && now != changes[i].newContent) return false;
        replay[i] = now != changes[i].newContent;
    }
    return true;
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
    bool replay[2] = {false, false};
    switch (intentRecord::read(text, changes)) {
        case intentRecord::Read::torn:
            if (!platform::removeFile(record)) fatalBankFile(record);
            return;
        case intentRecord::Read::unusable:
            setAside(record);
            return;
        case intentRecord::Read::whole:
            break;
    }
    if (!applies(changes, replay)) {
        setAside(record);
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (replay[i] && !replaceFile(changes[i].name, changes[i].newContent)) fatalOutput();
    }
    if (!platform::removeFile(record)) fatalBankFile(record);
}

}  // namespace

void removeStaleTemporaries(const std::function<bool(const std::string& target)>& stale) {
    const std::string folder = fileNames::kTemporaryFolder;
    if (!platform::exists(folder)) return;
    if (!platform::isFolder(folder)) fatalBankFile(folder);
    std::string target;
    for (const std::string& name : platform::listFolder(folder)) {
        if (fileNames::temporaryTarget(name, target) && stale(target)) platform::removeFile(folder + "/" + name);
    }
}

void recover() {
    recoverTransfer(fileNames::kIntent);
    for (int slot = 0; slot < fileNames::kIntentSlots; ++slot) recoverTransfer(fileNames::intent(slot));
    removeStaleTemporaries([](const std::string&) { return true; });
}

}  // namespace bank
