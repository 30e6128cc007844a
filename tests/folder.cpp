/*
 * Gives each test its own directory under /tmp, fills it with files, and reads the results back as
 * plain strings that assertions can compare. The constructor makes the directory, the other
 * members resolve names against its path, and the destructor deletes the tree. The free functions
 * split file contents and listings, and probe record locks held on a card's file.
 */
#include "folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "storedPassword.h"

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/atm-test-XXXXXX";
    char* made = mkdtemp(pattern);
    // When mkdtemp fails the path becomes /tmp itself, which the destructor's prefix check keeps
    // from being deleted.
    path_ = made ? made : "/tmp";
}

ScratchFolder::~ScratchFolder() {
    if (path_.rfind("/tmp/atm-test-", 0) != 0) return;
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) return;
}

void ScratchFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // A set-up that did not happen would let the test pass for nothing.
    if (!out) ADD_FAILURE() << "could not write " << file(name);
}

std::string ScratchFolder::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// The names in `path` (without "." and ".."), unsorted.
std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

std::string ScratchFolder::listing() const {
    std::vector<std::string> names;
    for (const std::string& name : entries(path_)) {
        struct stat info;
        // lstat does not follow links, so a symbolic link to a folder is listed by its own name
        // and not opened.
        if (lstat(file(name).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            names.push_back(name);
            continue;
        }
        // A folder shows what it holds, one level down ("x/a"), or "x/" when empty.
        const std::vector<std::string> inside = entries(file(name));
        if (inside.empty()) names.push_back(name + "/");
        for (const std::string& child : inside) names.push_back(name + "/" + child);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

void ScratchFolder::writeAccount(const std::string& number, const std::string& password, const std::string& balance,
                                 std::uint32_t iterations) const {
    std::string stored = storedPassword::make(password, "fixed-test-salt!", iterations);
    write(number + ".txt", number + "\r\n" + stored + "\r\n" + balance + "\r\n");
}

AccountLines splitAccountFile(const std::string& content) {
    AccountLines lines;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Only text ended by CR LF becomes a part. For "1\r\n2\r\n3\r\n" the ends are found at 1, 4
    // and 7, and start stops at 9, the size, so crlf is true; a tail without CR LF leaves start
    // short of the size.
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
        parts.push_back(content.substr(start, end - start));
    }
    lines.crlf = parts.size() == 3 && start == content.size();
    if (parts.size() > 0) lines.number = parts[0];
    if (parts.size() > 1) lines.password = parts[1];
    if (parts.size() > 2) lines.balance = parts[2];
    return lines;
}

std::vector<std::string> splitListing(const std::string& listing) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Splits at each space, so a file name that contains one comes back as two names. An empty
    // listing gives no names.
    while (start < listing.size()) {
        std::size_t end = listing.find(' ', start);
        if (end == std::string::npos) end = listing.size();
        names.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

int slotsHeld(const ScratchFolder& folder, const std::string& number) {
    const int fd = open(folder.file("." + number + ".trying").c_str(), O_RDWR);
    // A card file that cannot be opened counts as no slots held.
    if (fd < 0) return 0;
    int held = 0;
    for (int byte = 0; byte < 3; ++byte) {
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = byte;
        probe.l_len = 1;
        // F_GETLK takes no lock: it sets l_type to F_UNLCK when the byte could be locked, and
        // otherwise describes the lock in the way. Locks of the calling process never conflict
        // with its own probe, so they are not counted.
        if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) ++held;
    }
    // Closing any descriptor of a file drops all the record locks this process has on it, so a
    // caller must not hold slots itself.
    close(fd);
    return held;
}
