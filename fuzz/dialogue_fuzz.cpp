// Any stream of typed bytes and keys drives whole visits through the
// scripted input path, with the pauses at 0 ms: no crash, no hang, every
// account file still reads as an account, and money is conserved: the files
// hold exactly what they held plus every deposit and less every withdrawal
// the screen confirmed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "accountFile.h"
#include "decimal.h"
#include "engineChoice.h"
#include "function.h"
#include "fuzzFolder.h"
#include "storedPassword.h"

namespace {

struct InputEnded {};

const char* const kNumbers[] = {"158100", "901120", "123456"};

// 已成功存入： and 已成功取出： in GBK, as the screen shows them.
const std::string kDeposited = "    \xd2\xd1\xb3\xc9\xb9\xa6\xb4\xe6\xc8\xeb\xa3\xba";
const std::string kWithdrawn = "    \xd2\xd1\xb3\xc9\xb9\xa6\xc8\xa1\xb3\xf6\xa3\xba";

// Adds each amount shown after `label` to `total`, negated if asked.
void addShown(const std::string& screen, const std::string& label, bool negate, decimal::Total& total) {
    for (std::size_t at = screen.find(label); at != std::string::npos; at = screen.find(label, at + 1)) {
        const std::size_t begin = at + label.size();
        decimal::Number n;
        bool negative = false;
        if (decimal::parse(screen.substr(begin, screen.find('\n', begin) - begin), n, negative) !=
            decimal::Parsed::exact) {
            std::abort();
        }
        if (negate && n.coefficient != 0) n.negative = true;
        total.add(n);
    }
}

decimal::Total totalOfFiles() {
    decimal::Total total;
    for (const char* number : kNumbers) {
        accountFile::Record record;
        if (accountFile::read(number, record) != accountFile::Problem::none) std::abort();
        total.add(record.balance);
    }
    return total;
}

}  // namespace

// Stands in for the program's end at the end of input: unwinds back here.
namespace consoleInput {
void endOfInput() { throw InputEnded(); }
}  // namespace consoleInput

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    setenv("LC_ALL", "zh_CN.GBK", 1);  // the GBK screens the labels above match
    std::stringstream screen;
    std::streambuf* realOut = std::cout.rdbuf(screen.rdbuf());
    // One account with a bare password, two in stored form (count 1).
    writeFile("158100.txt", "158100\r\nabc\r\n0\r\n");
    writeFile("901120.txt", "901120\r\n" + storedPassword::make("8888", "salt-of-901120..", 1) + "\r\n50\r\n");
    writeFile("123456.txt", "123456\r\n" + storedPassword::make("1234", "salt-of-123456..", 1) + "\r\n100\r\n");
    for (const char* number : kNumbers) {
        unlink(("." + std::string(number) + ".kept").c_str());
        unlink(("." + std::string(number) + ".tries").c_str());
    }
    decimal::Total expected = totalOfFiles();

    std::istringstream typed(std::string(reinterpret_cast<const char*>(data), size));
    std::streambuf* realIn = std::cin.rdbuf(typed.rdbuf());
    std::cin.clear();
    try {
        ATM::Options options;
        options.debugHints = true;
        options.pauseMs = 0;
        static bank::Chosen chosen = bank::chooseEngine();
        ATM machine(*chosen.engine(), options);
        machine.start();
    } catch (const InputEnded&) {
    }
    std::cin.rdbuf(realIn);
    std::cin.clear();
    std::cout.rdbuf(realOut);
    std::cout.clear();

    addShown(screen.str(), kDeposited, false, expected);
    addShown(screen.str(), kWithdrawn, true, expected);
    if (totalOfFiles() != expected) std::abort();

    for (const char* number : kNumbers) {
        accountFile::Record record;
        if (accountFile::read(number, record) != accountFile::Problem::none) std::abort();
        if (!std::isfinite(decimal::toFloat(record.balance))) std::abort();
    }
    return 0;
}
