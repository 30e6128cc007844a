// The operator's commands on a database bank, through bank::Books.
#include "adminDatabase.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <initializer_list>
#include <system_error>

#include "admin.h"
#include "adminDatabaseText.h"
#include "adminProgress.h"
#include "adminOutput.h"
#include "adminTable.h"
#include "adminText.h"
#include "fileNames.h"
#include "bankText.h"
#include "platform.h"
#include "visibleText.h"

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

// The accounts of the current folder into the database, under the folder's
// bank lock (which completes a transfer a dead machine left, and refuses a
// folder already moved). The folder is marked as moved before the accounts
// go in, and the mark removed when they do not: a run that dies in between
// leaves a folder no machine serves, never two banks of the same money.
int moveIn(bank::JournalBooks& books, bank::FolderMoves& moves, const std::string& folder) {
    // A folder without an account file has nothing to move: refused before
    // the lock, whose file it would make, and never marked as moved.
    if (!moves.hasAccounts()) return refuse({zh(kImportNothing), as(folder)});
    const std::unique_ptr<bank::Hold> hold = moves.holdFolder();
    std::vector<bank::Listed> accounts;
    adminProgress::ProgressWalk walk("import");
    std::string bad;
    const bool read = moves.gather(accounts, bad, walk, [](bank::NotCarried what, const std::string& name) {
        say({zh(what == bank::NotCarried::record ? kNotCarriedRecord : kNotCarriedMark), as(visibleText::of(name))});
    });
    if (!read) {
        walk.end();
        return refuse({zh(kImportBadFile), as(visibleText::of(bad))});
    }
    if (accounts.empty()) {
        walk.end();
        return refuse({zh(kImportNothing), as(folder)});
    }
    if (!moves.markMoved(books.where())) {
        walk.end();
        return refuse({zh(kMovedMarkFailed), as(folder + "/" + fileNames::kMoved)});
    }
    // Every account in one transaction: the longest part of a large import.
    walk.say(language::pick(kWritingDatabase));
    std::string existing;
    const bank::Change change = books.add(accounts, existing);
    if (change != bank::Change::done) moves.unmarkMoved();
    walk.end();
    // A number from a file's name, or the server's text, made visible.
    const std::string named = visibleText::of(existing);
    if (change == bank::Change::exists) return refuse({zh(kImportExists), as(named)});
    if (change == bank::Change::sameValue) return refuse({zh(kSameValue), as(named)});
    if (change == bank::Change::unfit) return refuse({zh(kNotText), as(named)});
    if (change == bank::Change::retired) return refuse({zh(bankText::kRetired), as(named)});
    sayCount(kImported, accounts);
    return kDone;
}

}  // namespace

int init(bank::JournalBooks& books) {
    const bank::Schema schema = books.init();
    if (schema.newer) return refuse({zh(kSchemaNewer), as(std::to_string(schema.before))});
    if (schema.before > 0 && schema.before < schema.now) {
        say({zh(kMigratedFrom), as(std::to_string(schema.before)), zh(kMigratedTo), as(std::to_string(schema.now))});
    }
    say({zh(kDatabaseReady), as(std::to_string(schema.now))});
    return kDone;
}

int resolve(bank::JournalBooks& books, const std::string& posting) {
    if (!books.resolve(posting)) return refuse({zh(kNoUnresolved), as(posting)});
    say({zh(kResolvedPosting), as(posting)});
    return kDone;
}

int importFolder(bank::JournalBooks& books, bank::FolderMoves& moves, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path back = std::filesystem::current_path(error);
    if (admin::enterFolder(folder) != kDone) return kRefused;
    const int status = moveIn(books, moves, folder);
    std::filesystem::current_path(back, error);
    return status;
}

int exportFolder(bank::JournalBooks& books, bank::FolderMoves& moves, const std::string& folder, bool retire) {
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
    std::optional<adminProgress::Progress> progress(std::in_place, "export", accounts.size());
    std::size_t written = 0;
    // Retired, the database is no bank any more: the folder carries no mark.
    const bank::Exported exported = moves.write(
        accounts, retire ? "" : books.where(), named, [&progress, &written, &accounts] {
            progress->step();
            // After the last account, one flush of the whole folder and the
            // reading back: the longest part of a large export.
            if (++written == accounts.size()) progress->say(language::pick(kFlushingFolder));
        });
    // Ended before what the export came to is said.
    progress.reset();
    // The unfinished mark gone after the accounts were written (only its
    // removal's flush failed): the folder may serve already, so the database
    // stays retired rather than be a second bank of the same money.
    if (exported != bank::Exported::done && retire && !moves.serves(accounts)) books.unretire();
    switch (exported) {
        case bank::Exported::done:
            break;
        case bank::Exported::unfit:
            return refuse({zh(adminText::kExportUnfit), as(visibleText::of(named))});
        case bank::Exported::failed:
            return refuse({zh(kWriteFailed), as(folder + "/" + visibleText::of(named))});
    }
    sayCount(kExported, accounts);
    // Retired, the database is refused by check too: the postings whose
    // machines never showed their outcome are said now, all of them (none
    // commits any more), the last time anything names them.
    if (retire) {
        for (const bank::Unresolved& one : books.unresolved()) admin::sayUnresolved(one);
    }
    return kDone;
}

int history(bank::JournalBooks& books, const std::string& number, adminTable::Form form) {
    adminTable::writeHistory(form, books.history(number));
    return kDone;
}

}  // namespace adminDatabase
