// Strict reading and writing of account files.
#include "accountFile.h"

#include <vector>

#include "fileNames.h"
#include "platform.h"
#include "storedPassword.h"

namespace accountFile {
namespace {

// No account file is larger; anything larger is not one.
constexpr std::size_t kMaxFileBytes = 4096;

// A fixed set of six characters, so splitting does not depend on the locale as std::isspace would.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Splits at runs of white space, so blank lines and leading or trailing blanks yield no empty
// words: " 12\r\n\r\nab " gives "12" and "ab".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        // Trailing white space leaves i equal to start at the end of the text; nothing is added
        // then.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace

// The first check that fails decides the answer. The record is assigned only after the last one,
// which is how read leaves it untouched on a problem.
Problem parse(const std::string& cardNum, const std::string& content, Record& record) {
    const std::vector<std::string> w = words(content);
    // A password line with a blank inside counts as two words and ends here.
    if (w.size() != 3) return Problem::wordCount;
    if (w[0] != cardNum) return Problem::numberDiffers;
    // Taken as a bare password, such a line would let in whoever types it;
    // taken as a weak stored form, many passwords.
    if (storedPassword::looksStored(w[1]) && !storedPassword::isStoredForm(w[1])) return Problem::badStoredForm;
    decimal::Number balance;
    bool negative = false;
    // A balance that does not parse exactly is refused, not rounded. The sign flag is not
    // consulted here.
    if (decimal::parse(w[2], balance, negative) != decimal::Parsed::exact) return Problem::badBalance;
    if (decimal::rangeOf(balance) != decimal::Range::ok) return Problem::badBalance;
    record.cardNum = w[0];
    record.password = w[1];
    record.balance = balance;
    return Problem::none;
}

Problem read(const std::string& cardNum, Record& record) {
    std::string content;
    return read(cardNum, record, content);
}

Problem read(const std::string& cardNum, Record& record, std::string& content) {
    // Must come before the path is built: a number holding a slash would otherwise reach the file
    // system.
    if (!fileNames::isSafeCardNumber(cardNum)) return Problem::unsafeNumber;
    std::string text;
    switch (platform::readSmallFile(fileNames::accountFile(cardNum), kMaxFileBytes, text)) {
        case platform::SmallRead::ok:
            break;
        case platform::SmallRead::notRegular:
            return Problem::notRegular;
        case platform::SmallRead::tooLarge:
            return Problem::tooLarge;
        // These three outcomes merge, so callers cannot tell an absent file from one they may not
        // open.
        case platform::SmallRead::missing:
        case platform::SmallRead::denied:
        case platform::SmallRead::failed:
            return Problem::missing;
    }
    const Problem problem = parse(cardNum, text, record);
    if (problem == Problem::none) content = text;
    return problem;
}

// The CR LF pairs are white space to words, so parse splits this layout again, provided neither
// number nor password is empty or holds white space.
std::string content(const Record& record) {
    return record.cardNum + "\r\n" + record.password + "\r\n" + decimal::format(record.balance) +
           "\r\n";
}

bool fits(const Record& record) { return content(record).size() <= kMaxFileBytes; }

}  // namespace accountFile
