// The operator's books of the folder engine: the account files of the
// working directory, each change made under the whole bank's lock
// (bankLock.h) and written durably (bankFiles.h), a refusal naming the file it
// concerns. Nothing is asked of a folder before a command uses it, so that
// `check` can say what is wrong with one that no machine may serve.
#pragma once

#include "bankBooks.h"

namespace bank {

class FolderBooks : public Books, public FolderMoves {
public:
    std::vector<Listed> accounts(Walk* walk) override;
    std::vector<accountFile::Record> barePasswords() override;
    std::unique_ptr<Hold> hold() override;
    Result mayOpenAccount(const std::string& number) override;
    Result openAccount(const accountFile::Record& record) override;
    Result mayChangePassword(const std::string& number) override;
    Result setPassword(const std::string& number, const std::string& stored, const std::string& expected) override;
    Result mayRelease(const std::string& number) override;
    Result release(const std::string& number) override;
    // The folder's findings (folderCheck.cpp).
    void check(const std::function<void(const Finding&)>& found, Walk* walk) override;
    FolderMoves* moves() override { return this; }

    // Import and export (folderMoves.cpp).
    bool hasAccounts() override;
    std::unique_ptr<Hold> holdFolder() override;
    bool gather(std::vector<Listed>& accounts, std::string& named, Walk& walk,
                const std::function<void(NotCarried, const std::string& name)>& notCarried) override;
    bool markMoved(const std::string& where) override;
    void unmarkMoved() override;
    Exported write(const std::vector<Listed>& accounts, const std::string& bankIn, std::string& named,
                   const std::function<void()>& accountWritten) override;
    bool serves(const std::vector<Listed>& accounts) override;
};

namespace folder {

// Whether the bank's own file `name` is one the machines can use: a regular
// file they can read (a folder or a FIFO in place of a card's count of wrong
// tries stops a machine at the card's next wrong try). A transfer record is
// never reached through a link (`followLinks` false).
bool usableFile(const std::string& name, bool followLinks);
// The names of the folder, sorted.
std::vector<std::string> sortedFolder();

}  // namespace folder
}  // namespace bank
