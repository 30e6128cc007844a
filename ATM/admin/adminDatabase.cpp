// The operator's commands on a database bank, through bank::Books.
#include "adminDatabase.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <system_error>

#include "admin.h"
#include "adminDatabaseText.h"
#include "adminDigests.h"
#include "adminProgress.h"
#include "adminOutput.h"
#include "adminTable.h"
#include "adminText.h"
#include "bank.h"
#include "exportFolder.h"
#include "cards.h"
#include "fileNames.h"
#include "bankLock.h"
#include "bankText.h"
#include "platform.h"
#include "storedPassword.h"

namespace adminDatabase {
namespace {

using namespace adminText;
using namespace adminOutput;
using admin::kDone;
using admin::kRefused;

// "共 N 个账户，总余额 T" for these accounts.
std::string totalOf(const std::vector<bank::Listed>& accounts) {
    decimal::Total total;
    for (const bank::Listed& one : accounts) total.add(one.record.balance);
    return total.text();
}

void sayCount(const language::Text& head, const std::vector<bank::Listed>& accounts) {
    say({zh(head), as(std::to_string(accounts.size())), zh(kListMiddle), as(totalOf(accounts))});
}

// The accounts of the current folder; false (having said why) when a file
// named as an account does not read as one.
bool readAccounts(std::vector<bank::Listed>& accounts) {
    std::vector<std::string> names = platform::listFolder(".");
    std::sort(names.begin(), names.end());
    adminProgress::Progress progress("import", names.size());
    for (const std::string& name : names) {
        progress.step();
        const fileNames::Parsed parsed = fileNames::parse(name);
        const std::string& number = parsed.number;
        if (parsed.kind == fileNames::Kind::setAsideIntent) say({zh(kNotCarriedRecord), as(name)});
        if ((parsed.kind == fileNames::Kind::keptMark || parsed.kind == fileNames::Kind::tries) &&
            !platform::exists(fileNames::accountFile(number))) {
            say({zh(kNotCarriedMark), as(name)});
        }
        if (parsed.kind != fileNames::Kind::account) continue;
        bank::Listed one;
        if (accountFile::read(number, one.record) != accountFile::Problem::none) {
            refuse({zh(kImportBadFile), as(name)});
            return false;
        }
        one.kept = bank::folder::isKeptLocked(number);
        one.tries = bank::folder::triesOf(number);
        accounts.push_back(one);
    }
    return true;
}

// The accounts of the current folder into the database, under the folder's
// bank lock (which completes a transfer a dead machine left, and refuses a
// folder already moved). The folder is marked as moved before the accounts
// go in, and the mark removed when they do not: a run that dies in between
// leaves a folder no machine serves, never two banks of the same money.
int moveIn(bank::Books& books, const std::string& folder) {
    bank::folder::Lock lock;
    std::vector<bank::Listed> accounts;
    if (!readAccounts(accounts)) return kRefused;
    if (!bank::folder::replaceLocked(fileNames::kMoved, bank::folder::movedMarkContent(books.where()))) {
        return refuse({zh(kMovedMarkFailed), as(folder + "/" + fileNames::kMoved)});
    }
    std::string existing;
    const bank::Change change = books.add(accounts, existing);
    if (change != bank::Change::done) platform::removeFile(fileNames::kMoved);
    if (change == bank::Change::exists) return refuse({zh(kImportExists), as(existing)});
    if (change == bank::Change::unfit) return refuse({zh(kNotText), as(existing)});
    sayCount(kImported, accounts);
    return kDone;
}

// Names the server and says every risk to confirmed postings it holds: no
// synchronous standby (or commits that do not wait for one), a standby far
// behind, one whose state the bank's role may not see. Answers the count.
int serverProblems(bank::Books& books) {
    bank::ServerView view;
    const bool asked = books.server(view);
    say({zh(kServerIs), as(view.server)});
    if (!asked) {
        say({as(view.server), zh(kServerUnknown)});
        return 1;
    }
    int problems = 0;
    const bool synchronous = std::any_of(view.standbys.begin(), view.standbys.end(),
                                         [](const bank::Standby& one) { return one.synchronous; });
    if (!synchronous || !view.waitsForStandby) {
        say({as(view.server), zh(kNoSyncStandby)});
        ++problems;
    }
    for (const bank::Standby& one : view.standbys) {
        if (!one.visible) {
            say({zh(kStandbyHead), as(one.name), zh(kStandbyHidden)});
        } else if (one.lagging && one.behindBytes < 0) {
            say({zh(kStandbyHead), as(one.name), zh(kStandbyNotStreaming)});
        } else if (one.lagging) {
            say({zh(kStandbyHead), as(one.name), zh(kStandbyBehindHead), as(std::to_string(one.behindBytes)),
                 zh(kStandbyBehindTail)});
        } else {
            continue;
        }
        ++problems;
    }
    return problems;
}

}  // namespace

int init(bank::Books& books) {
    const bank::Schema schema = books.init();
    if (schema.newer) return refuse({zh(kSchemaNewer), as(std::to_string(schema.before))});
    if (schema.before > 0 && schema.before < schema.now) {
        say({zh(kMigratedFrom), as(std::to_string(schema.before)), zh(kMigratedTo), as(std::to_string(schema.now))});
    }
    say({zh(kDatabaseReady), as(std::to_string(schema.now))});
    return kDone;
}

int open(bank::Books& books, const std::string& number, const std::string& balanceWord) {
    if (!admin::machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    bank::Listed one;
    one.record.cardNum = number;
    if (!admin::acceptedAmount(balanceWord, one.record.balance)) return refuse({zh(kBadBalance), as(balanceWord)});
    std::string password;
    if (admin::newPassword(password) != kDone) return kRefused;
    one.record.password = storedPassword::make(password);
    std::string existing;
    const bank::Change change = books.add({one}, existing);
    if (change == bank::Change::exists) return refuse({zh(kExists), as(number)});
    if (change == bank::Change::unfit) return refuse({zh(kNotText), as(number)});
    admin::sayOpened(number, one.record.balance);
    return kDone;
}

int passwd(bank::Books& books, const std::string& number) {
    if (!admin::machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    std::string password;
    if (admin::newPassword(password) != kDone) return kRefused;
    if (books.setPassword(number, storedPassword::make(password), "") != bank::Change::done) {
        return refuse({zh(kNoAccount), as(number)});
    }
    say({zh(kPasswordChanged), as(number)});
    return kDone;
}

int list(bank::Books& books, adminTable::Form form) { return admin::writeList(form, books.accounts()); }

int check(bank::Books& books) {
    int problems = serverProblems(books);
    for (const bank::Listed& one : books.accounts()) {
        if (storedPassword::isStoredForm(one.record.password)) continue;
        say({as(one.record.cardNum), zh(kBarePassword)});
        ++problems;
    }
    const std::vector<bank::Unresolved> unresolved = books.unresolved();
    for (const bank::Unresolved& one : unresolved) {
        const language::Text& kind = one.kind == "deposit" ? kDeposit : one.kind == "withdraw" ? kWithdrawal : kTransferOut;
        say({zh(kUnresolvedHead), as(one.posting + " (" + one.time + " " + one.machine + " " + one.account + " "), zh(kind),
             as(" " + one.amount + (one.counterparty.empty() ? "" : " -> " + one.counterparty) + ")"),
             zh(one.posted ? kUnresolvedPosted : kUnresolvedNotPosted)});
        ++problems;
    }
    if (!unresolved.empty()) say({zh(kUnresolvedHint)});
    return admin::checkVerdict(problems);
}

int resolve(bank::Books& books, const std::string& posting) {
    if (!books.resolve(posting)) return refuse({zh(kNoUnresolved), as(posting)});
    say({zh(kResolvedPosting), as(posting)});
    return kDone;
}

int upgrade(bank::Books& books) {
    std::vector<bank::Listed> bare;
    std::vector<std::string> passwords;
    for (const bank::Listed& one : books.accounts()) {
        if (storedPassword::isStoredForm(one.record.password)) continue;
        bare.push_back(one);
        passwords.push_back(one.record.password);
    }
    // The digests take a while: outside any transaction, on every core. An
    // account changed meanwhile is left to the next run.
    const std::vector<std::string> stored = adminDigests::storedForms(passwords, "upgrade");
    int upgraded = 0;
    for (std::size_t i = 0; i < bare.size(); ++i) {
        const bank::Listed& one = bare[i];
        if (books.setPassword(one.record.cardNum, stored[i], one.record.password) != bank::Change::done) continue;
        say({zh(kUpgraded), as(one.record.cardNum)});
        ++upgraded;
    }
    say({zh(kUpgradedHead), as(std::to_string(upgraded)), zh(kUpgradedTail)});
    return kDone;
}

int release(bank::Books& books, const std::string& number) {
    if (!admin::machineTakes(number)) return refuse({zh(kBadNumber), as(number)});
    if (books.release(number) != bank::Change::done) return refuse({zh(kNotKept), as(number)});
    say({zh(kReleased), as(number)});
    return kDone;
}

int importFolder(bank::Books& books, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path back = std::filesystem::current_path(error);
    if (admin::enterFolder(folder) != kDone) return kRefused;
    const int status = moveIn(books, folder);
    std::filesystem::current_path(back, error);
    return status;
}

int exportFolder(bank::Books& books, const std::string& folder, bool retire) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_empty(folder, error) || error) return refuse({zh(kExportNotEmpty), as(folder)});
    const std::string whole = std::filesystem::absolute(folder, error).lexically_normal().string();
    std::vector<bank::Listed> accounts;
    if (!retire) {
        accounts = books.accounts();
    } else if (!books.retire(whole, accounts)) {
        // Another operator's export retired it meanwhile.
        return refuse({zh(bankText::kRetired), as(books.where())});
    }
    if (admin::enterFolder(folder) != kDone) {
        if (retire) books.unretire();
        return kRefused;
    }
    std::string named;
    adminProgress::Progress progress("export", accounts.size());
    // Retired, the database is no bank any more: the folder carries no mark.
    const bank::folder::Exported exported =
        bank::folder::exportAccounts(accounts, retire ? "" : books.where(), named, [&progress] { progress.step(); });
    // The unfinished mark gone after the accounts were written (only its
    // removal's flush failed): the folder may serve already, so the database
    // stays retired rather than be a second bank of the same money.
    const bool folderServes = !accounts.empty() && !platform::exists(fileNames::kExportUnfinished) &&
                              platform::exists(fileNames::accountFile(accounts.front().record.cardNum));
    if (exported != bank::folder::Exported::done && retire && !folderServes) books.unretire();
    switch (exported) {
        case bank::folder::Exported::done:
            break;
        case bank::folder::Exported::unfit:
            return refuse({zh(adminText::kExportUnfit), as(named)});
        case bank::folder::Exported::failed:
            return refuse({zh(kWriteFailed), as(folder + "/" + named)});
    }
    sayCount(kExported, accounts);
    return kDone;
}

int history(bank::Books& books, const std::string& number, adminTable::Form form) {
    adminTable::writeHistory(form, books.history(number));
    return kDone;
}

}  // namespace adminDatabase
