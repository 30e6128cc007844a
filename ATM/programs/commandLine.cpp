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

constexpr language::Text kUsageHead = {"用法：", "Usage: "};
constexpr language::Text kUsageBody = {
    " [-h | --help | --version]\n"
    "不带参数时启动柜员机，使用当前文件夹中的账户文件。\n"
    "  -h, --help  显示本说明\n"
    "  --version   显示版本\n"
    "银行：当前文件夹中的账户文件；环境变量 ATM_BANK=postgresql://... 设置时为该数据库。\n",
    " [-h | --help | --version]\n"
    "Without arguments, starts the teller machine on the account files of the current folder.\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "The bank: the account files of the current folder; the database ATM_BANK=postgresql://... names when it is set.\n"};
constexpr language::Text kVersionWord = {" 版本 ", " version "};
constexpr language::Text kEngineWord = {"，SHA-256 引擎：", ", SHA-256 engine: "};
constexpr language::Text kUnknownArgument = {"[错误]未知的参数：",
                                             "[Error] Unknown argument: "};
constexpr language::Text kExtraArgument = {"[错误]多余的参数：",
                                           "[Error] Unexpected argument: "};
constexpr language::Text kNoAccountFiles = {
    "[注意]此文件夹中没有账户文件（账号.txt），没有账户可以登录：",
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
