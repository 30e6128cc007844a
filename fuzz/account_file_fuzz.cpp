// Any bytes as an account file: the strict reader never crashes or leaves a
// balance undefined, reading the file agrees with parsing its bytes, and a
// file it accepts, written back by the bank as the programs write it, reads
// again to the same account and writes the same bytes once more.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "accountFile.h"
#include "folderEngine.h"
#include "bankFiles.h"
#include "bankLock.h"
#include "fileNames.h"
#include "fuzzFolder.h"
#include "storedPassword.h"

namespace {

// Writes `record` as the operator's tool does, under the bank lock.
void writeBack(const accountFile::Record& record) {
    bank::folder::Lock lock;
    if (!bank::folder::writeLocked(record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterFuzzFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The file is named by the number it claims, so that the reader's check
    // of the name can pass.
    std::istringstream words(text);
    std::string number;
    words >> number;
    if (!fileNames::isSafeCardNumber(number) || number.size() > 64) number = "input";
    const std::string name = fileNames::accountFile(number);
    writeFile(name, text);

    accountFile::Record record, parsed;
    const accountFile::Problem problem = accountFile::read(number, record);
    const accountFile::Problem expected =
        text.size() > 4096 ? accountFile::Problem::tooLarge : accountFile::parse(number, text, parsed);
    if (problem != expected) std::abort();
    if (problem != accountFile::Problem::none) {
        unlink(name.c_str());
        return 0;
    }
    if (!std::isfinite(decimal::toFloat(record.balance)) || record.cardNum != number) std::abort();

    writeBack(record);
    const std::string written = readFile(name);
    accountFile::Record again;
    if (accountFile::read(number, again) != accountFile::Problem::none || again.cardNum != number ||
        decimal::compare(again.balance, record.balance) != 0 || !storedPassword::isStoredForm(again.password)) {
        std::abort();
    }
    if (storedPassword::isStoredForm(record.password) && again.password != record.password) std::abort();
    writeBack(again);
    if (readFile(name) != written) std::abort();
    unlink(name.c_str());
    return 0;
}
