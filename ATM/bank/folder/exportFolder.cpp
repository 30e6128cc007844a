// Writing an exported bank in bulk, and refusing one that is not finished.
#include "exportFolder.h"

#include "bank.h"
#include "bankLock.h"
#include "cards.h"
#include "fatal.h"
#include "fileNames.h"
#include "platform.h"

namespace bank::folder {
namespace {

// Whether the file of `record` reads back as exactly this account.
bool readsBackAs(const accountFile::Record& record, const std::string& content) {
    accountFile::Record back;
    return fileNames::isSafeCardNumber(record.cardNum) && accountFile::fits(record) &&
           accountFile::parse(record.cardNum, content, back) == accountFile::Problem::none &&
           back.password == record.password && decimal::compare(back.balance, record.balance) == 0 &&
           back.balance.negative == record.balance.negative;
}

bool readBack(const std::string& name, const std::string& content) {
    std::string now;
    return platform::readSmallFile(name, content.size(), now, false) == platform::SmallRead::ok && now == content;
}

}  // namespace

Exported exportAccounts(const std::vector<Listed>& accounts, const std::string& bankIn, std::string& named,
                        const std::function<void()>& accountWritten) {
    // Every account is checked before anything is written.
    for (const Listed& one : accounts) {
        if (!readsBackAs(one.record, accountFile::content(one.record))) {
            named = one.record.cardNum;
            return Exported::unfit;
        }
    }
    // The mark is on disk before the first account, and goes once the last
    // is: an export killed midway leaves a folder no machine serves.
    Lock lock;
    if (!replaceLocked(fileNames::kExportUnfinished, "unfinished\r\n")) {
        named = fileNames::kExportUnfinished;
        return Exported::failed;
    }
    struct File {
        std::string name, content;
        bool lastOfAccount = false;
    };
    std::vector<File> files;
    files.reserve(accounts.size());
    for (const Listed& one : accounts) {
        const std::string& number = one.record.cardNum;
        files.push_back({fileNames::accountFile(number), accountFile::content(one.record)});
        if (one.kept) files.push_back({fileNames::keptMark(number), keptMarkContent()});
        if (one.tries > 0) files.push_back({fileNames::tries(number), triesContent(one.tries)});
        files.back().lastOfAccount = true;
    }
    // The bank stays where it is: the copy is marked as moved there, so that
    // no machine serves the same money from both.
    if (!bankIn.empty()) files.push_back({fileNames::kMoved, movedMarkContent(bankIn)});
    for (const File& file : files) {
        if (!platform::writeNewFile(file.name, file.content)) {
            named = file.name;
            return Exported::failed;
        }
        if (file.lastOfAccount && accountWritten) accountWritten();
    }
    if (!platform::syncAll(".")) {
        named = ".";
        return Exported::failed;
    }
    for (const File& file : files) {
        if (!readBack(file.name, file.content)) {
            named = file.name;
            return Exported::failed;
        }
    }
    if (!platform::removeFile(fileNames::kExportUnfinished)) {
        named = fileNames::kExportUnfinished;
        return Exported::failed;
    }
    return Exported::done;
}

void refuseUnfinishedExport() {
    if (platform::exists(fileNames::kExportUnfinished)) fatalBankFile(fileNames::kExportUnfinished);
}

}  // namespace bank::folder
