// Writing a whole bank as a new folder of account files (the database's
// `export`): every account reads back from its file exactly as it was given,
// or nothing is exported; and a folder whose export has not finished is
// marked as such (fileNames::kExportUnfinished) until every file is on disk,
// so that no machine serves a part of a bank as if it were all of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bankBooks.h"

namespace bank::folder {

enum class Exported {
    done,
    unfit,   // `named` is the number of an account its file would not hold
             // as it is (too long for the 4 KiB a machine reads, a balance
             // the file's six digits would change, a number that names no
             // file); nothing was written
    failed,  // `named` is the file that could not be written; the folder
             // stays marked unfinished
};

// Writes `accounts` (with their kept marks and counts of tries) into the
// current folder, which is new and empty: first the unfinished mark, made
// durable; then each file, written and closed; then one flush of the whole
// file system; then each file is read back and compared; then the mark goes.
// The folder also gets the mark of a bank moved elsewhere (fileNames::kMoved),
// naming `bankIn`, where the accounts still are: machines refuse it as they
// refuse a folder an import moved, until the operator removes that mark once
// no machine uses `bankIn` any more; an empty `bankIn` (a bank that was
// retired in favour of the folder) gives no such mark. `accountWritten`, when
// given, is called as each account's files are written.
Exported exportAccounts(const std::vector<Listed>& accounts, const std::string& bankIn, std::string& named,
                        const std::function<void()>& accountWritten = {});

// A folder still marked unfinished takes the fatal path naming the mark.
void refuseUnfinishedExport();

}  // namespace bank::folder
