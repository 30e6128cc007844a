// A scratch folder of account files for one test, removed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes `content` to the file `name` exactly as given; a file that
    // cannot be written fails the running test.
    void write(const std::string& name, const std::string& content) const;
    // The content of `name`, or "<missing>".
    std::string read(const std::string& name) const;
    // Names of all entries in the folder, sorted.
    std::string listing() const;

    // An account file as the system writes it, with a quick stored form
    // (`iterations` rounds) so that tests log in fast.
    void writeAccount(const std::string& number, const std::string& password, const std::string& balance,
                      std::uint32_t iterations = 1000) const;

private:
    std::string path_;
};

// How many of the card `number`'s three try slots (bytes of its
// ".<number>.trying" file) other processes hold now.
int slotsHeld(const ScratchFolder& folder, const std::string& number);

// Lines of an account file: number, password line, balance line.
struct AccountLines {
    std::string number, password, balance;
    bool crlf = false;  // every line ended by CR LF, nothing after the third
};
AccountLines splitAccountFile(const std::string& content);

// The names of a listing (as ScratchFolder::listing gives it), in order.
std::vector<std::string> splitListing(const std::string& listing);
