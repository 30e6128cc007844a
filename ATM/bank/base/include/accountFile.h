// The account file "<number>.txt": how it is read (strictly) and what is
// written to it. Its name, and which numbers may name one, are fileNames.h's.
#pragma once

#include <string>

#include "decimal.h"

namespace accountFile {

// An account as its file holds it. `password` is the line as it stands: a
// stored form, or a bare password in a hand-prepared file.
struct Record {
    std::string cardNum;
    std::string password;
    decimal::Number balance;
};

// Why a file does not read as an account.
enum class Problem {
    none,
    unsafeNumber,   // the number may not name a file
                    // (fileNames::isSafeCardNumber)
    missing,        // no such file, or it does not open for reading
    notRegular,     // a directory, a FIFO, a device
    tooLarge,       // more than 4 KiB
    wordCount,      // not exactly three white-space-separated words
    numberDiffers,  // the first word is not the number the file is named by
    badBalance,     // the balance is not wholly a number of at most six
                    // significant digits in the float range
    badStoredForm,  // the password line starts like a stored form but is
                    // not a sound one
};

// Reads the account file of `cardNum`. Anything but Problem::none leaves
// `record` as it was.
Problem read(const std::string& cardNum, Record& record);
// The same, with the file's bytes in `content` on success.
Problem read(const std::string& cardNum, Record& record, std::string& content);

// Reads `content` as the account file of `cardNum`.
Problem parse(const std::string& cardNum, const std::string& content, Record& record);

// The file's content: number, password line and balance in %g notation, each
// ended by CR LF.
std::string content(const Record& record);

// Whether the content of `record` stays within the 4 KiB that `read` takes,
// so that its file reads back as this account. A long password line (a
// hand-made file's bare password that nobody can type) leaves little room
// for the balance to grow.
bool fits(const Record& record);

}  // namespace accountFile
