// Any bytes as an account file: the strict reader never crashes or leaves a
// balance undefined, the existence test agrees with it, and a file it accepts
// writes back and reads again to the same account.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "accountFile.h"
#include "function.h"
#include "fuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The file is named by the number it claims, so that the reader's check
    // of the name can pass.
    std::istringstream words(text);
    std::string number;
    words >> number;
    if (!accountFile::isSafeCardNumber(number) || number.size() > 64) number = "input";
    const std::string name = number + ".txt";
    writeFile(name, text);

    accountFile::Record record;
    const bool accepted = accountFile::read(number, record) == accountFile::Problem::none;
    if (accepted != account::isAccountFileExist(number)) std::abort();
    if (!accepted) {
        unlink(name.c_str());
        return 0;
    }
    account read;
    read.fromFile(name);
    if (!std::isfinite(read.queryMoney()) || read.getCardNum() != number) std::abort();

    read.toFile(name);
    const std::string written = readFile(name);
    if (!account::isAccountFileExist(number)) std::abort();
    account again;
    again.fromFile(name);
    if (again.getCardNum() != read.getCardNum() || again.getPassword() != read.getPassword() ||
        again.queryMoney() != read.queryMoney()) {
        std::abort();
    }
    again.toFile(name);
    if (readFile(name) != written) std::abort();
    unlink(name.c_str());
    return 0;
}
