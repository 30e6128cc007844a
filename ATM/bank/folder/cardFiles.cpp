// A card's count of wrong tries and its kept mark.
#include "cardFiles.h"

#include "fatal.h"
#include "fileNames.h"
#include "platform.h"

namespace bank::folder {

// A missing tries file means zero wrong tries and succeeds. Any other failed read, one over
// kMaxTriesBytes included, returns false, as does text that parseTries refuses.
bool readTries(const std::string& cardNum, int& count) {
    count = 0;
    std::string text;
    switch (platform::readSmallFile(fileNames::tries(cardNum), kMaxTriesBytes, text)) {
        case platform::SmallRead::missing:
            return true;
        case platform::SmallRead::ok:
            break;
        default:
            return false;
    }
    return parseTries(text, count);
}

std::string keptMarkContent() { return "kept\r\n"; }

std::string triesContent(int count) { return std::to_string(count) + "\r\n"; }

// On false, count may still hold the digits read so far: "12x" leaves 12.
bool parseTries(const std::string& text, int& count) {
    count = 0;
    // A count the bank writes: digits, then a line end (CR LF, or LF by hand).
    std::size_t at = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Digits stop adding up once count reaches 100, so a long run cannot overflow the int:
        // "99999" gives 999.
        if (count < 100) count = count * 10 + (text[at] - '0');
        ++at;
    }
    const std::string end = text.substr(at);
    // At least one digit is required, so an empty file or a bare line end is refused, not read as
    // zero.
    return at > 0 && (end.empty() || end == "\n" || end == "\r\n");
}

int triesOf(const std::string& cardNum) {
    int count = 0;
    if (!readTries(cardNum, count)) fatalBankFile(fileNames::tries(cardNum));
    return count;
}

bool isKeptLocked(const std::string& cardNum) { return platform::mayExist(fileNames::keptMark(cardNum)); }

bool releaseLocked(const std::string& cardNum) {
    if (!isKeptLocked(cardNum)) return false;
    // The count goes first: if its removal fails, the mark stays and the card is still kept.
    return clearTriesLocked(cardNum) && platform::removeFile(fileNames::keptMark(cardNum));
}

bool clearTriesLocked(const std::string& cardNum) { return platform::removeFile(fileNames::tries(cardNum)); }

}  // namespace bank::folder
