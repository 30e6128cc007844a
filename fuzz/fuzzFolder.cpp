/*
 * Gives a fuzz run a current folder of its own, and helpers that write and read whole files there
 * by relative name.
 */
#include "fuzzFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

void enterFuzzFolder() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    // Arrays, not string literals, because mkdtemp overwrites the trailing XXXXXX in place.
    char shm[] = "/dev/shm/atm-fuzz-XXXXXX";
    char tmp[] = "/tmp/atm-fuzz-XXXXXX";
    const char* folder = mkdtemp(shm);
    if (folder == nullptr) folder = mkdtemp(tmp);
    if (folder == nullptr || chdir(folder) != 0) {
        std::perror("fuzz folder");
        std::abort();
    }
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    close(devNull);
}

void writeFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    // A missing or empty file gives an empty string.
    text << in.rdbuf();
    return text.str();
}
