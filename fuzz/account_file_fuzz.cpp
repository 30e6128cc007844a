// Any bytes as an account file: the existence test and the reader never
// crash or leave a balance undefined, and a file they accept writes back and
// reads again to the same account.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "function.h"
#include "fuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    writeFile("input.txt", std::string(reinterpret_cast<const char*>(data), size));
    if (!account::isAccountFileExist("input")) return 0;
    account read;
    read.fromFile("input.txt");
    if (!std::isfinite(read.queryMoney())) std::abort();

    read.toFile("written.txt");
    if (!account::isAccountFileExist("written")) std::abort();
    account again;
    again.fromFile("written.txt");
    if (again.getCardNum() != read.getCardNum() || again.getPassword() != read.getPassword()) std::abort();
    // After one round the balance is in its six-digit form and stays there.
    again.toFile("rewritten.txt");
    if (readFile("rewritten.txt") != readFile("written.txt")) std::abort();
    return 0;
}
