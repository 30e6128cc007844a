// The version line and the teller machine's arguments.
#include "commandLine.h"

#include <cstdlib>

#include "bankEngine.h"
#include "bankText.h"
#include "platform.h"
#include "sha256.h"

namespace commandLine {
namespace {

// 用法：
constexpr char kUsageHead[] = "\xd3\xc3\xb7\xa8\xa3\xba";
//  [--help | --version]
// 不带参数时启动柜员机，使用当前文件夹中的账户文件。
//   --help     显示本说明
//   --version  显示版本
constexpr char kUsageBody[] =
    " [--help | --version]\n"
    "\xb2\xbb\xb4\xf8\xb2\xce\xca\xfd\xca\xb1\xc6\xf4\xb6\xaf\xb9\xf1\xd4\xb1\xbb\xfa\xa3\xac\xca\xb9\xd3\xc3\xb5\xb1"
    "\xc7\xb0\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xb5\xc4\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xa1\xa3\n"
    "  --help     \xcf\xd4\xca\xbe\xb1\xbe\xcb\xb5\xc3\xf7\n"
    "  --version  \xcf\xd4\xca\xbe\xb0\xe6\xb1\xbe\n";
//  版本 
constexpr char kVersionWord[] = " \xb0\xe6\xb1\xbe ";
// ，SHA-256 引擎：
constexpr char kEngineWord[] = "\xa3\xacSHA-256 \xd2\xfd\xc7\xe6\xa3\xba";

}  // namespace

// Joins the pieces in order: program, version, SHA-256 engine, bank engine. The line end is
// included, so the caller writes the result as it is.
std::string versionText(const std::string& program) {
    return program + kVersionWord + kVersion + kEngineWord + sha256::engineName() + bankText::kEngineWord +
           bank::chosenName() + "\n";
}

// Returns only when there are no arguments; otherwise the process exits here. A lone --help or
// --version goes to standard output with status 0. The count must be exactly two, so "--help
// extra" gets the usage on standard error and status 2, like an unknown option.
void machineArguments(const std::string& program, int argc, char** argv) {
    // Also covers an argc of 0, so argv[1] is read only when it exists.
    if (argc <= 1) return;
    const std::string usage = kUsageHead + program + kUsageBody;
    const std::string first = argv[1];
    if (argc == 2 && first == "--help") {
        platform::writeOut(usage);
        std::exit(0);
    }
    if (argc == 2 && first == "--version") {
        platform::writeOut(versionText(program));
        std::exit(0);
    }
    platform::writeError(usage);
    std::exit(2);
}

}  // namespace commandLine
