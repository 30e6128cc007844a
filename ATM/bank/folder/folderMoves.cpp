// A folder bank as import reads it and export writes it, under the whole
// bank's lock.
#include "folderBooks.h"

#include <algorithm>

#include "bankFiles.h"
#include "bankLock.h"
#include "cardFiles.h"
#include "fileNames.h"
#include "platform.h"

namespace bank {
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

bool isAccountName(const std::string& name) { return fileNames::parse(name).kind == fileNames::Kind::account; }

}  // namespace

bool FolderBooks::hasAccounts() {
    const std::vector<std::string> names = platform::listFolder(".");
    return std::any_of(names.begin(), names.end(), isAccountName);
}

std::unique_ptr<Hold> FolderBooks::holdFolder() { return hold(); }

bool FolderBooks::gather(std::vector<Listed>& accounts, std::string& named, Walk& walk,
                         const std::function<void(NotCarried, const std::string& name)>& notCarried) {
    const std::vector<std::string> names = folder::sortedFolder();
    walk.start(static_cast<std::size_t>(std::count_if(names.begin(), names.end(), isAccountName)));
    for (const std::string& name : names) {
        const fileNames::Parsed parsed = fileNames::parse(name);
        const std::string& number = parsed.number;
        if (parsed.kind == fileNames::Kind::setAsideIntent) notCarried(NotCarried::record, name);
        if ((parsed.kind == fileNames::Kind::keptMark || parsed.kind == fileNames::Kind::tries) &&
            !platform::exists(fileNames::accountFile(number))) {
            notCarried(NotCarried::mark, name);
        }
        if (parsed.kind != fileNames::Kind::account) continue;
        walk.step();
        Listed one;
        if (accountFile::read(number, one.record) != accountFile::Problem::none) {
            named = name;
            return false;
        }
        one.kept = folder::isKeptLocked(number);
        one.tries = folder::triesOf(number);
        accounts.push_back(one);
    }
    return true;
}

bool FolderBooks::markMoved(const std::string& where) {
    return folder::replaceLocked(fileNames::kMoved, folder::movedMarkContent(where));
}

void FolderBooks::unmarkMoved() { platform::removeFile(fileNames::kMoved); }

bool FolderBooks::serves(const std::vector<Listed>& accounts) {
    return !accounts.empty() && !platform::mayExist(fileNames::kExportUnfinished) &&
           platform::exists(fileNames::accountFile(accounts.front().record.cardNum));
}

Exported FolderBooks::write(const std::vector<Listed>& accounts, const std::string& bankIn, std::string& named,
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
    folder::Lock lock;
    if (!folder::replaceLocked(fileNames::kExportUnfinished, "unfinished\r\n")) {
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
        if (one.kept) files.push_back({fileNames::keptMark(number), folder::keptMarkContent()});
        if (one.tries > 0) files.push_back({fileNames::tries(number), folder::triesContent(one.tries)});
        files.back().lastOfAccount = true;
    }
    // The bank stays where it is: the copy is marked as moved there, so that
    // no machine serves the same money from both.
    if (!bankIn.empty()) files.push_back({fileNames::kMoved, folder::movedMarkContent(bankIn)});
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

}  // namespace bank
