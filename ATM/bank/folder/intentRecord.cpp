// Writing and reading the transfer's intent record.
#include "intentRecord.h"

#include <cstdio>

#include "accountFile.h"
#include "fileNames.h"

namespace intentRecord {
namespace {

// Plain arrays: usable while other files' statics are being made.
constexpr char kVersionLine[] = "atm-transfer-intent 3";
constexpr char kContentsOnlyVersionLine[] = "atm-transfer-intent 2";
constexpr char kOlderVersionLine[] = "atm-transfer-intent 1";

// FNV-1a, 64 bits: enough to tell a whole record from a torn one.
std::string checksum(const std::string& text) {
    unsigned long long h = 14695981039346656037ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char out[24];
    std::snprintf(out, sizeof out, "%016llx", h);
    return out;
}

bool takeLine(const std::string& text, std::size_t& at, std::string& line) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// A length line and the bytes it counts.
bool takeCounted(const std::string& text, std::size_t& at, std::string& bytes) {
    std::string line;
    if (!takeLine(text, at, line) || line.empty() || line.size() > 6) return false;
    std::size_t length = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length > text.size() - at) return false;
    bytes = text.substr(at, length);
    at += length;
    return true;
}

std::string counted(const std::string& bytes) { return std::to_string(bytes.size()) + "\n" + bytes; }

// Whether `content` reads as the account the file `name` holds.
bool readsAs(const std::string& name, const std::string& content) {
    const fileNames::Parsed parsed = fileNames::parse(name);
    accountFile::Record record;
    return parsed.kind == fileNames::Kind::account &&
           accountFile::parse(parsed.number, content, record) == accountFile::Problem::none;
}

// Whether `line` is an identity as platform::fileIdentity makes one.
bool isIdentity(const std::string& line) { return !line.empty() && line.size() <= 200; }

// The two changes of a body; `withIdentities` for this version's layout.
// `wholeBody` asks that nothing follows them.
Read readBody(const std::string& body, bool withIdentities, bool wholeBody, Change changes[2]) {
    std::size_t at = 0;
    for (int i = 0; i < 2; ++i) {
        Change& c = changes[i];
        c.oldIdentity.clear();
        c.newIdentity.clear();
        if (!takeLine(body, at, c.name)) return Read::unusable;
        if (withIdentities && (!takeLine(body, at, c.oldIdentity) || !takeLine(body, at, c.newIdentity) ||
                               !isIdentity(c.oldIdentity) || !isIdentity(c.newIdentity))) {
            return Read::unusable;
        }
        if (!takeCounted(body, at, c.oldContent) || !takeCounted(body, at, c.newContent)) return Read::unusable;
        if (!readsAs(c.name, c.oldContent) || !readsAs(c.name, c.newContent)) return Read::unusable;
    }
    if ((wholeBody && at != body.size()) || changes[0].name == changes[1].name) return Read::unusable;
    return Read::whole;
}

}  // namespace

std::string seal(const std::string& body) {
    return std::string(kVersionLine) + "\n" + std::to_string(body.size()) + " " + checksum(body) + "\n" + body;
}

std::string write(const Change changes[2]) {
    std::string body;
    for (int i = 0; i < 2; ++i) {
        body += changes[i].name + "\n" + changes[i].oldIdentity + "\n" + changes[i].newIdentity + "\n" +
                counted(changes[i].oldContent) + counted(changes[i].newContent);
    }
    return seal(body);
}

Read read(const std::string& text, Change changes[2]) {
    std::size_t at = 0;
    std::string version, frame;
    if (!takeLine(text, at, version) || !takeLine(text, at, frame)) return Read::torn;
    if (version != kVersionLine && version != kContentsOnlyVersionLine && version != kOlderVersionLine) return Read::torn;
    const std::size_t space = frame.find(' ');
    if (space == std::string::npos) return Read::torn;
    const std::string body = text.substr(at);
    if (frame.substr(0, space) != std::to_string(body.size()) || frame.substr(space + 1) != checksum(body)) {
        return Read::torn;
    }
    if (version == kOlderVersionLine) return Read::unusable;
    Change found[2];
    const Read result = readBody(body, version == kVersionLine, true, found);
    if (result == Read::whole) {
        changes[0] = found[0];
        changes[1] = found[1];
    }
    return result;
}

bool readTorn(const std::string& text, Change changes[2]) {
    std::size_t at = 0;
    std::string version, frame;
    if (!takeLine(text, at, version) || !takeLine(text, at, frame)) return false;
    if (version != kVersionLine && version != kContentsOnlyVersionLine) return false;
    Change found[2];
    if (readBody(text.substr(at), version == kVersionLine, false, found) != Read::whole) return false;
    changes[0] = found[0];
    changes[1] = found[1];
    return true;
}

}  // namespace intentRecord
