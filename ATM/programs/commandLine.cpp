// The version line and the teller machine's arguments, in the language of
// the screens.
#include "commandLine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "engineChoice.h"
#include "bankText.h"
#include "fileNames.h"
#include "language.h"
#include "platform.h"
#include "sha256.h"

namespace commandLine {
namespace {

// 用法：
constexpr language::Text kUsageHead = {"\xd3\xc3\xb7\xa8\xa3\xba", "Usage: "};
//  [-h | --help | --version]
// 不带参数时启动柜员机，使用当前文件夹中的账户文件。
//   -h, --help  显示本说明
//   --version   显示版本
// 银行：当前文件夹中的账户文件；环境变量 ATM_BANK=postgresql://... 设置时为该数据库。
constexpr language::Text kUsageBody = {
    " [-h | --help | --version]\n"
    "\xb2\xbb\xb4\xf8\xb2\xce\xca\xfd\xca\xb1\xc6\xf4\xb6\xaf\xb9\xf1\xd4\xb1\xbb\xfa\xa3\xac\xca\xb9\xd3\xc3\xb5\xb1"
    "\xc7\xb0\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xb5\xc4\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xa1\xa3\n"
    "  -h, --help  \xcf\xd4\xca\xbe\xb1\xbe\xcb\xb5\xc3\xf7\n"
    "  --version   \xcf\xd4\xca\xbe\xb0\xe6\xb1\xbe\n"
    "\xd2\xf8\xd0\xd0\xa3\xba\xb5\xb1\xc7\xb0\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xb5\xc4\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xa3\xbb\xbb\xb7\xbe\xb3\xb1\xe4\xc1\xbf ATM_BANK=postgresql://... \xc9\xe8\xd6\xc3\xca\xb1\xce\xaa\xb8\xc3\xca\xfd\xbe\xdd\xbf\xe2\xa1\xa3\n",
    " [-h | --help | --version]\n"
    "Without arguments, starts the teller machine on the account files of the current folder.\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "The bank: the account files of the current folder; the database ATM_BANK=postgresql://... names when it is set.\n"};
//  版本 
constexpr language::Text kVersionWord = {" \xb0\xe6\xb1\xbe ", " version "};
// ，SHA-256 引擎：
constexpr language::Text kEngineWord = {"\xa3\xacSHA-256 \xd2\xfd\xc7\xe6\xa3\xba", ", SHA-256 engine: "};
// [错误]未知的参数：
constexpr language::Text kUnknownArgument = {"[\xb4\xed\xce\xf3]\xce\xb4\xd6\xaa\xb5\xc4\xb2\xce\xca\xfd\xa3\xba",
                                             "[Error] Unknown argument: "};
// [错误]多余的参数：
constexpr language::Text kExtraArgument = {"[\xb4\xed\xce\xf3]\xb6\xe0\xd3\xe0\xb5\xc4\xb2\xce\xca\xfd\xa3\xba",
                                           "[Error] Unexpected argument: "};
// [注意]此文件夹中没有账户文件（账号.txt），没有账户可以登录：
constexpr language::Text kNoAccountFiles = {
    "[\xd7\xa2\xd2\xe2]\xb4\xcb\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xc3\xbb\xd3\xd0\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xa3\xa8"
    "\xd5\xcb\xba\xc5.txt\xa3\xa9\xa3\xac\xc3\xbb\xd3\xd0\xd5\xcb\xbb\xa7\xbf\xc9\xd2\xd4\xb5\xc7\xc2\xbc\xa3\xba",
    "[Note] No account files (NUMBER.txt) in this folder, so no account can log in: "};

// A line on standard error: one of the texts, then words as they were typed
// or found.
void complain(const language::Text& text, const std::string& typed) {
    platform::writeError(language::pick(text));
    std::cerr << typed << std::endl;
}

}  // namespace

std::string versionText(const std::string& program) {
    return program + language::pick(kVersionWord) + kVersion + language::pick(kEngineWord) + sha256::engineName() +
           language::pick(bankText::kEngineWord) + bank::chosenName() + "\n";
}

void machineArguments(const std::string& program, int argc, char** argv) {
    if (argc <= 1) return;
    const std::string usage = language::pick(kUsageHead) + program + language::pick(kUsageBody);
    const std::string first = argv[1];
    const bool known = first == "--help" || first == "-h" || first == "--version";
    if (known && argc == 2) {
        platform::writeOut(first == "--version" ? versionText(program) : usage);
        std::exit(0);
    }
    if (known) {
        complain(kExtraArgument, argv[2]);
    } else {
        complain(kUnknownArgument, first);
    }
    platform::writeError(usage);
    std::exit(2);
}

bool noteMissingAccounts() {
    for (const std::string& name : platform::listFolder(".")) {
        const fileNames::Kind kind = fileNames::parse(name).kind;
        if (kind == fileNames::Kind::account || kind == fileNames::Kind::unsafeAccount) return false;
    }
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    complain(kNoAccountFiles, error ? std::string(".") : here.string());
    return true;
}

}  // namespace commandLine
