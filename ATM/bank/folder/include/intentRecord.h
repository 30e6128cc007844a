// The transfer's intent record (".atm-transfer.<slot>.intent", see
// fileNames.h): the two account files a transfer replaces, each with the
// content it replaces and its new content, made durable before either file
// is replaced. When its writer dies, the whole bank's lock completes it, but
// only while each file still holds the content the record replaces or
// already its new one.
//
// Layout (bytes, "\n" a line feed):
//
//   atm-transfer-intent 3\n            the version line
//   <body length> <checksum>\n         decimal; FNV-1a 64 of the body as 16
//                                      lower-case hex digits
//   body: for each of the two files, in the order they are replaced,
//     <file name>\n                    "<number>.txt"
//     <old identity>\n                 the file the transfer read
//     <new identity>\n                 the file the transfer writes
//                                      (platform::fileIdentity: equal bytes
//                                      in another file are not the same file)
//     <old length>\n<old content>      the file as the transfer read it
//     <new length>\n<new content>      the file as the transfer writes it
//
// Lengths are 1 to 6 decimal digits. Version 2 (older machines) carried no
// identities: such a record is completed by the contents alone, as those
// machines did. Version 1 carried no old contents; such a record is never
// replayed.
#pragma once

#include <string>

namespace intentRecord {

// No record is larger: two account files of at most 4 KiB, each twice, and
// the lines around them (names of up to 205 bytes, identities of up to 200).
constexpr std::size_t kMaxBytes = 4 * 4096 + 2048;

// One account file the transfer replaces.
struct Change {
    std::string name;        // "<number>.txt"
    std::string oldContent;  // as it was read under the lock
    std::string newContent;  // as it is written
    // platform::fileIdentity of the file read and of the file written; both
    // empty in a record of version 2.
    std::string oldIdentity;
    std::string newIdentity;
};

// The whole record for two changes.
std::string write(const Change changes[2]);

// The version line and the length and checksum line put before `body`: what
// write() puts around the body it lays out.
std::string seal(const std::string& body);

enum class Read {
    whole,     // `changes` holds the two changes
    torn,      // the version line, the length or the checksum fails: the
               // record was never whole (or is not one at all)
    unusable,  // whole as bytes, but not two changes a machine writes: an
               // older version, names that are not two different account
               // files, contents that do not read as the named account,
               // bytes after the second change
};

// Reads a record's bytes.
Read read(const std::string& text, Change changes[2]);

// What a torn record still tells: its two changes as laid out, the length
// and checksum not asked (bytes may be missing or changed anywhere, so what
// this gives is only ever compared, never written). False when even that
// layout is not there.
bool readTorn(const std::string& text, Change changes[2]);

}  // namespace intentRecord
