// Any stream of typed bytes and keys drives whole visits through the
// scripted input path, with the pauses at 0 ms: no crash, no hang, no
// non-finite balance, and every account file still reads as an account.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "function.h"
#include "fuzzFolder.h"
#include "storedPassword.h"

namespace {

struct InputEnded {};

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const char* const kNumbers[] = {"158100", "901120", "123456"};

}  // namespace

// Stands in for the program's end at the end of input: unwinds back here.
namespace consoleInput {
void endOfInput() { throw InputEnded(); }
}  // namespace consoleInput

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    static NullBuffer sink;
    static std::streambuf* const realOut = std::cout.rdbuf(&sink);
    (void)realOut;
    // One account with a bare password, two in stored form (count 1).
    writeFile("158100.txt", "158100\r\nabc\r\n0\r\n");
    writeFile("901120.txt", "901120\r\n" + storedPassword::make("8888", "salt-of-901120..", 1) + "\r\n50\r\n");
    writeFile("123456.txt", "123456\r\n" + storedPassword::make("1234", "salt-of-123456..", 1) + "\r\n100\r\n");

    std::istringstream typed(std::string(reinterpret_cast<const char*>(data), size));
    std::streambuf* realIn = std::cin.rdbuf(typed.rdbuf());
    std::cin.clear();
    try {
        ATM machine;
        machine.start();
    } catch (const InputEnded&) {
    }
    std::cin.rdbuf(realIn);
    std::cin.clear();

    for (const char* number : kNumbers) {
        if (!account::isAccountFileExist(number)) std::abort();
        account a;
        a.fromFile(std::string(number) + ".txt");
        if (!std::isfinite(a.queryMoney())) std::abort();
    }
    return 0;
}
