// The version line and the teller machine's arguments, in the language of
// the screens.
#include "commandLine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "bankText.h"
#include "fileNames.h"
#include "language.h"
#include "platform.h"
#include "sha256.h"

namespace commandLine {
namespace {

// Handles the command line before the teller machine starts and reports a folder without accounts.
// machineArguments either returns, when there are no arguments, or ends the process: with status 0
// after help or version on standard output, with status 2 after a complaint and the usage on
// standard error. Texts are held in Chinese and English pairs, and language::pick chooses one at
// the moment of use.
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
// After the usage of atm_debug: what sets it apart from atm.
constexpr language::Text kDebugNote = {
    "atm_debug 是柜员机的调试版：屏幕上另有以“[调试]”开头的提示行，列出可用的演示账户"
    "（158100、901120、123456），说明金额的输入方式（最多六位有效数字），"
    "并提示每笔交易完成时账户数据立即保存到文件里面。\n",
    "atm_debug is the debug build of the teller machine: its screens add hint lines beginning with "
    "\"[Debug]\" that name the demo accounts (158100, 901120, 123456), say how amounts are typed "
    "(at most six significant digits) and remind that each transaction is saved to the account file "
    "as it completes.\n"};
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
    // The fixed text goes through the platform layer, which fits it to the console; `typed` goes
    // to the stream byte for byte, as it came from the command line or the system.
    platform::writeError(language::pick(text));
    std::cerr << typed << std::endl;
}

}  // namespace

std::string versionText(const std::string& program, const std::string& bankEngine) {
    return program + language::pick(kVersionWord) + kVersion + language::pick(kEngineWord) + sha256::engineName() +
           language::pick(bankText::kEngineWord) + bankEngine + "\n";
}

void machineArguments(const std::string& program, bool debugHints, const std::string& bankEngine, int argc,
                      char** argv) {
    // Also covers an argc of 0, so argv[1] is read only when it exists.
    if (argc <= 1) return;
    const std::string usage = language::pick(kUsageHead) + program + language::pick(kUsageBody) +
                              (debugHints ? language::pick(kDebugNote) : std::string());
    const std::string first = argv[1];
    const bool known = first == "--help" || first == "-h" || first == "--version";
    // Help and version count only when they stand alone: "--help x" complains about the extra "x",
    // while "x --help" complains about the unknown "x". Only the first wrong argument is named.
    if (known && argc == 2) {
        platform::writeOut(first == "--version" ? versionText(program, bankEngine) : usage);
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
        // One file of either kind is enough to stay silent; an unsafeAccount also counts as an
        // account being present.
        if (kind == fileNames::Kind::account || kind == fileNames::Kind::unsafeAccount) return false;
    }
    std::error_code error;
    // The error_code overload does not throw; if the folder's path cannot be found, the note shows
    // "." instead.
    const std::filesystem::path here = std::filesystem::current_path(error);
    complain(kNoAccountFiles, error ? std::string(".") : here.string());
    return true;
}

}  // namespace commandLine
