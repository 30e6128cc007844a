// atm_admin against real folders: every command and every refusal, the
// password at a terminal, and its accounts in the machine's visits. Also the
// machine's own command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "childRun.h"
#include "screenText.h"
#include "skipOrFail.h"
#include "folder.h"
#include "sha256.h"
#include "storedPassword.h"
#include "terminal.h"

namespace {

const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

ChildResult admin(const std::string& folder, std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), ATM_ADMIN_PROGRAM);
    return runCommand(args, folder, input, kEnv);
}

// Every name in the folder with its content.
std::string snapshot(const ScratchFolder& folder) {
    std::string all = folder.listing() + "\n";
    for (std::size_t at = 0, end; at < all.size(); at = end + 1) {
        end = all.find_first_of(" \n", at);
        if (end == std::string::npos || end == at) break;
        const std::string name = all.substr(at, end - at);
        all += "[" + name + "]" + folder.read(name);
        if (all[end] == '\n') break;
    }
    return all;
}

std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += "'" + a.substr(0, 20) + "' ";
    return out;
}

// A stored form of 600,000 iterations that `password` verifies.
void expectStoredFormOf(const std::string& line, const std::string& password, const std::string& row) {
    storedPassword::Parts parts;
    ASSERT_TRUE(storedPassword::parse(line, parts)) << row << ": not a stored form: " << line;
    EXPECT_EQ(parts.iterations, 600000u) << row;
    EXPECT_TRUE(storedPassword::verify(line, password)) << row;
}

// Each command line as a row: its exit status, what standard output holds,
// and on standard error the one line that names what is wrong, right before
// the usage. Nothing in the folder changes.
TEST(CommandLine, HelpVersionAndUsage) {
    const std::string version = std::string(" 版本 1.1，SHA-256 引擎：") + sha256::engineName() + "，银行引擎：文件夹\n";
    struct Row {
        std::string program;
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;  // what standard output / error must begin with; "" must be empty
        std::vector<std::string> env = kEnv;
    };
    const std::string machine = " [-h | --help | --version]\n不带参数时启动柜员机";
    const std::string adminUsage = "用法：atm_admin [-C 文件夹] 命令\n  open 账号 余额";
    const std::vector<std::string> english = {"PATH=/usr/bin:/bin", "LANG=en_US.UTF-8"};
    const std::vector<std::string> noLocale = {"PATH=/usr/bin:/bin"};
    const std::string englishAdmin = "Usage: atm_admin [-C FOLDER] COMMAND\n  open NUMBER BALANCE";
    const std::vector<std::string> withBank = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=postgresql:///nowhere"};
    const std::vector<std::string> withBankEnglish = {"PATH=/usr/bin:/bin", "LANG=en_US.UTF-8",
                                                      "ATM_BANK=postgresql:///nowhere"};
    const Row rows[] = {
        {ATM_PROGRAM, {"--help"}, 0, "用法：atm" + machine, ""},
        {ATM_PROGRAM, {"-h"}, 0, "用法：atm" + machine, ""},
        {ATM_PROGRAM, {"--version"}, 0, "atm" + version, ""},
        {ATM_DEBUG_PROGRAM, {"--help"}, 0, "用法：atm_debug" + machine, ""},
        {ATM_DEBUG_PROGRAM, {"--version"}, 0, "atm_debug" + version, ""},
        {ATM_PROGRAM, {"--help", "--version"}, 2, "", "[错误]多余的参数：--version\n用法：atm" + machine},
        {ATM_DEBUG_PROGRAM, {"123456"}, 2, "", "[错误]未知的参数：123456\n用法：atm_debug" + machine},
        {ATM_PROGRAM, {"-x"}, 2, "", "[Error] Unknown argument: -x\nUsage: atm [-h | --help | --version]\n", english},
        {ATM_PROGRAM, {"--version"}, 0, "atm version 1.1, SHA-256 engine: ", "", english},
        {ATM_PROGRAM, {"-h"}, 0, "用法：atm" + machine, "", noLocale},
        {ATM_ADMIN_PROGRAM, {"--help"}, 0, adminUsage, ""},
        {ATM_ADMIN_PROGRAM, {"-h"}, 0, adminUsage, ""},
        {ATM_ADMIN_PROGRAM, {"--help"}, 0, adminUsage, "", noLocale},
        {ATM_ADMIN_PROGRAM, {"--help"}, 0, englishAdmin, "", english},
        {ATM_ADMIN_PROGRAM, {"--version"}, 0, "atm_admin" + version, ""},
        {ATM_ADMIN_PROGRAM, {}, 2, "", "[错误]atm_admin 缺少参数：命令\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"frobnicate"}, 2, "", "[错误]未知的命令：frobnicate\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"LIST"}, 2, "", "[错误]未知的命令：LIST\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"open"}, 2, "", "[错误]open 缺少参数：账号\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"open", "555555"}, 2, "", "[错误]open 缺少参数：余额\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"open", "555555", "1", "2"}, 2, "", "[错误]多余的参数：2\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"passwd"}, 2, "", "[错误]passwd 缺少参数：账号\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"release"}, 2, "", "[错误]release 缺少参数：账号\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"list", "123456"}, 2, "", "[错误]多余的参数：123456\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"-C"}, 2, "", "[错误]-C 缺少参数：文件夹\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"-C", "."}, 2, "", "[错误]atm_admin 缺少参数：命令\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"check", "-C", "."}, 2, "", "[错误]多余的参数：-C\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"LIST"}, 2, "", "[Error] Unknown command: LIST\n" + englishAdmin, english},
        {ATM_ADMIN_PROGRAM, {"open", "1"}, 2, "", "[Error] Missing argument of open: BALANCE\n" + englishAdmin, english},
        {ATM_ADMIN_PROGRAM, {"check", "x"}, 2, "", "[Error] Unexpected argument: x\n" + englishAdmin, english},
        // -C names a folder bank, ATM_BANK a database: both at once is refused
        // before anything runs.
        {ATM_ADMIN_PROGRAM, {"-C", ".", "upgrade"}, 2, "",
         "[错误]ATM_BANK 与 -C 不能同时使用：ATM_BANK 选择数据库银行，-C 选择文件夹银行\n" + adminUsage, withBank},
        {ATM_ADMIN_PROGRAM, {"-C", ".", "list"}, 2, "",
         "[Error] ATM_BANK and -C cannot be used together: ATM_BANK chooses a database bank, -C a folder bank\n" +
             englishAdmin, withBankEnglish},
        // One command explained: help COMMAND, or COMMAND --help wherever it stands.
        {ATM_ADMIN_PROGRAM, {"help"}, 0, adminUsage, ""},
        {ATM_ADMIN_PROGRAM, {"help", "open"}, 0, "用法：atm_admin open 账号 余额\n开立新账户", ""},
        {ATM_ADMIN_PROGRAM, {"open", "--help", "5"}, 0, "用法：atm_admin open 账号 余额\n", ""},
        {ATM_ADMIN_PROGRAM, {"-C", ".", "passwd", "-h"}, 0, "用法：atm_admin passwd 账号\n", ""},
        {ATM_ADMIN_PROGRAM, {"history", "1", "--help"}, 0, "Usage: ATM_BANK=postgresql://... atm_admin history NUMBER [--csv]\n", "", english},
        // As git: help's own help, --help before a command, "--" ending the
        // switches (after it, --help is an operand: a number like a switch).
        {ATM_ADMIN_PROGRAM, {"help", "help"}, 0, "用法：atm_admin help [命令]\n", ""},
        {ATM_ADMIN_PROGRAM, {"help", "--help"}, 0, "用法：atm_admin help [命令]\n", ""},
        {ATM_ADMIN_PROGRAM, {"--help", "list"}, 0, "用法：atm_admin list [--csv]\n", ""},
        {ATM_ADMIN_PROGRAM, {"-C", ".", "-h", "release"}, 0, "用法：atm_admin release 账号\n", ""},
        {ATM_ADMIN_PROGRAM, {"--", "help", "open"}, 0, "用法：atm_admin open 账号 余额\n", ""},
        {ATM_ADMIN_PROGRAM, {"--help", "list", "x"}, 2, "", "[错误]多余的参数：x\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"open", "--", "--help", "5"}, 2, "",
         "[错误]账号不能以“-”开头（这是选项的写法）：--help\n" + adminUsage},
        // A number that looks like a switch is a mistyped one.
        {ATM_ADMIN_PROGRAM, {"open", "--x", "5"}, 2, "", "[错误]账号不能以“-”开头（这是选项的写法）：--x\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"open", "-5", "5"}, 2, "", "[错误]账号不能以“-”开头（这是选项的写法）：-5\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"passwd", "-123456"}, 2, "", "[错误]账号不能以“-”开头（这是选项的写法）：-123456\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"release", "-v"}, 2, "", "[错误]账号不能以“-”开头（这是选项的写法）：-v\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"help", "nope"}, 2, "", "[错误]未知的命令：nope\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"help", "list", "x"}, 2, "", "[错误]多余的参数：x\n" + adminUsage},
        {ATM_ADMIN_PROGRAM, {"check", "--csv"}, 2, "", "[错误]多余的参数：--csv\n" + adminUsage},
    };
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    const std::string before = snapshot(folder);
    for (const Row& row : rows) {
        std::vector<std::string> command = row.args;
        command.insert(command.begin(), row.program);
        const ChildResult r = runCommand(command, folder.path(), "123456\n1234\r6\n", row.env);
        const std::string name = joined(command) + (row.env == kEnv ? "" : row.env.back());
        EXPECT_EQ(r.exitCode, row.exitCode) << name;
        EXPECT_EQ(r.out.substr(0, row.out.size()), row.out) << name;
        EXPECT_EQ(r.err.substr(0, row.err.size()), row.err) << name;
        if (row.out.empty()) {
            EXPECT_EQ(r.out, "") << name;
        }
        if (row.err.empty()) {
            EXPECT_EQ(r.err, "") << name;
        }
        EXPECT_EQ(snapshot(folder), before) << name;
    }
    // "--" before the command: the command runs.
    const ChildResult listed = admin(folder.path(), {"--", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(has(listed.out, "123456")) << listed.out;
}

// A machine started where there is no account file says so in one line on
// standard error, and serves all the same.
// The first of LC_ALL, LC_MESSAGES and LANG that is set chooses the
// language; one set to the empty string counts as not set, as for every
// POSIX program.
TEST(CommandLine, TheFirstLocaleVariableSetChoosesTheLanguageAndAnEmptyOneIsNotSet) {
    struct Row {
        const char* name;
        std::vector<std::string> locale;
        bool english;
    };
    const Row rows[] = {
        {"LANG alone", {"LANG=en_US.UTF-8"}, true},
        {"LC_ALL before LANG", {"LC_ALL=C.UTF-8", "LANG=en_US.UTF-8"}, false},
        {"LC_MESSAGES before LANG", {"LC_MESSAGES=zh_CN.UTF-8", "LANG=en_US.UTF-8"}, false},
        {"LC_ALL empty", {"LC_ALL=", "LANG=en_US.UTF-8"}, true},
        {"LC_ALL and LC_MESSAGES empty", {"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, true},
        {"LC_MESSAGES empty", {"LC_MESSAGES=", "LANG=en_US.UTF-8"}, true},
    };
    for (const Row& row : rows) {
        std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
        env.insert(env.end(), row.locale.begin(), row.locale.end());
        const ChildResult r = runCommand({ATM_PROGRAM, "--help"}, ".", "", env);
        EXPECT_EQ(r.out.rfind(row.english ? "Usage: atm" : "用法：atm", 0), 0u) << row.name << "\n" << r.out;
    }
}

TEST(CommandLine, AFolderWithoutAccountsIsNamedOnceAndTheMachineGoesOn) {
    ScratchFolder folder;
    folder.write("notes.txt.bak", "x");
    ChildResult r = runCommand({ATM_FAST_PROGRAM}, folder.path(), "123456\n", {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "[Note] No account files (NUMBER.txt) in this folder, so no account can log in: " +
                         folder.path() + "\n");
    EXPECT_NE(r.out.find("[Error] This account does not exist. Please try again!"), std::string::npos) << r.out;
    folder.writeAccount("123456", "1234", "100");
    r = runCommand({ATM_FAST_PROGRAM}, folder.path(), "", {"LANG=en_US.UTF-8"});
    EXPECT_EQ(r.err, "");
}

TEST(Admin, EveryRefusalSaysWhyAndWritesNothing) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    folder.write("777777.txt", "garbled\r\n");
    folder.write(".444444.kept", "kept\r\n");
    const std::string before = snapshot(folder);
    const std::string pw = "pw\npw\n";
    const std::string overlong = std::string(1025, 'p') + "\n";
    struct Row {
        std::vector<std::string> args;
        std::string input, err;
    };
    const Row rows[] = {
        {{"open", "123456", "5"}, pw, "[错误]该账号的账户已存在：123456\n"},
        {{"open", "777777", "5"}, pw, "[错误]该账号的账户已存在：777777\n"},
        {{"open", "0777777", "5"}, pw, "只差开头的 0（客户会把两者当作同一个账号）：777777\n"},
        {{"open", "444444", "5"}, pw, "[错误]该卡号留有没收记录，请先用 release 解除：444444\n"},
        {{"open", "12/34", "5"}, pw, "[错误]柜员机不接受这个账号：12/34\n"},
        {{"open", "12\\34", "5"}, pw, "[错误]柜员机不接受这个账号：12\\34\n"},
        {{"open", ".5555", "5"}, pw, "[错误]柜员机不接受这个账号：.5555\n"},
        {{"open", "55 55", "5"}, pw, "[错误]柜员机不接受这个账号：55 55\n"},
        {{"open", "", "5"}, pw, "[错误]柜员机不接受这个账号：\n"},
        {{"open", std::string(1025, '5'), "5"}, pw, "[错误]账号长于卡号最长的 200 字节，柜员机不接受：5555"},
        {{"open", std::string(201, '5'), "5"}, pw, "[错误]账号长于卡号最长的 200 字节，柜员机不接受：5555"},
        {{"passwd", std::string(201, '5')}, pw, "[错误]账号长于卡号最长的 200 字节，柜员机不接受：5555"},
        {{"open", "555555", "-5"}, pw, "（不为负数，最多六位有效数字）：-5\n"},
        {{"open", "555555", "-0"}, pw, "（不为负数，最多六位有效数字）：-0\n"},
        {{"open", "555555", "abc"}, pw, "（不为负数，最多六位有效数字）：abc\n"},
        {{"open", "555555", ""}, pw, "（不为负数，最多六位有效数字）：\n"},
        {{"open", "555555", "5 "}, pw, "（不为负数，最多六位有效数字）：5 \n"},
        {{"open", "555555", "1234567"}, pw, "（不为负数，最多六位有效数字）：1234567\n"},
        {{"open", "555555", "1e39"}, pw, "（不为负数，最多六位有效数字）：1e39\n"},
        {{"open", "555555", "1e-40"}, pw, "（不为负数，最多六位有效数字）：1e-40\n"},
        {{"open", "555555", "inf"}, pw, "（不为负数，最多六位有效数字）：inf\n"},
        {{"open", "555555", "5"}, "pw\npx\n", "[错误]两次输入的密码不一致，未做任何修改。\n"},
        {{"open", "555555", "5"}, "", "[错误]输入已结束，未做任何修改。\n"},
        {{"open", "555555", "5"}, "pw\n", "[错误]输入已结束，未做任何修改。\n"},
        {{"open", "555555", "5"}, overlong + overlong, "[错误]密码过长，未做任何修改。\n"},
        {{"open", "555555", "5"}, "\n\n", "[错误]密码不能为空，未做任何修改。\n"},
        {{"passwd", "123456"}, "\r\n\r\n", "[错误]密码不能为空，未做任何修改。\n"},
        {{"passwd", "555555"}, pw, "[错误]该账户不存在：555555\n"},
        {{"passwd", "777777"}, pw, "[错误]该账户无法使用：777777（不是恰好三项（账号、密码、余额））\n"},
        {{"passwd", "12/34"}, pw, "[错误]柜员机不接受这个账号：12/34\n"},
        {{"passwd", "123456"}, "a\nb\n", "[错误]两次输入的密码不一致，未做任何修改。\n"},
        {{"passwd", "123456"}, "", "[错误]输入已结束，未做任何修改。\n"},
        {{"release", "123456"}, "", "[错误]该卡没有被没收：123456\n"},
        {{"release", "555555"}, "", "[错误]该账户不存在：555555\n"},
        {{"release", "../444444"}, "", "[错误]柜员机不接受这个账号：../444444\n"},
        // A new number that is not digits.
        {{"open", "12a", "5"}, pw, "[错误]新账号只能由数字组成：12a\n"},
        {{"open", "１２", "5"}, pw, "[错误]新账号只能由数字组成：１２\n"},
        {{"-C", folder.file("nowhere"), "list"}, "", "[错误]无法进入文件夹：" + folder.file("nowhere") + "\n"},
    };
    for (const Row& row : rows) {
        const ChildResult r = admin(folder.path(), row.args, row.input);
        const std::string name = joined(row.args);
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_TRUE(has(r.err, row.err)) << name << "\nerr: " << r.err;
        EXPECT_EQ(snapshot(folder), before) << name;
    }
}

// atm_debug's help is atm's under its own name, then one paragraph that says
// it is the debug build and what its hints are; atm's says nothing of them.
TEST(CommandLine, TheDebugBuildsHelpNamesItsHints) {
    struct Row {
        const char* locale;
        std::string note;
    };
    const Row rows[] = {
        {"LANG=zh_CN.UTF-8", "atm_debug 是柜员机的调试版：屏幕上另有以“[调试]”开头的提示行，列出可用的演示账户"
                             "（158100、901120、123456），说明金额的输入方式（最多六位有效数字），"
                             "并提示每笔交易完成时账户数据立即保存到文件里面。\n"},
        {"LANG=en_US.UTF-8", "atm_debug is the debug build of the teller machine: its screens add hint lines beginning "
                             "with \"[Debug]\" that name the demo accounts (158100, 901120, 123456), say how amounts "
                             "are typed (at most six significant digits) and remind that each transaction is saved to "
                             "the account file as it completes.\n"},
    };
    ScratchFolder folder;
    for (const Row& row : rows) {
        const std::vector<std::string> env = {"PATH=/usr/bin:/bin", row.locale};
        const ChildResult plain = runCommand({ATM_PROGRAM, "--help"}, folder.path(), "", env);
        const ChildResult debug = runCommand({ATM_DEBUG_PROGRAM, "--help"}, folder.path(), "", env);
        EXPECT_EQ(debug.exitCode, 0) << row.locale;
        const std::size_t name = plain.out.find("atm ");
        ASSERT_NE(name, std::string::npos) << plain.out;
        const std::string expected = plain.out.substr(0, name) + "atm_debug" + plain.out.substr(name + 3) + row.note;
        EXPECT_EQ(debug.out, expected) << row.locale;
        EXPECT_FALSE(has(plain.out, "atm_debug")) << plain.out;
    }
}

// What the docs tell a script about a refusal: the refused answer is asked
// again, so the next line answers that prompt (here the "6" meant for the
// menu is deposited), the status stays 0, and the refusal shows in the output
// as a line with the error prefix of the screens' language.
TEST(CommandLine, AScriptSeesARefusalInItsOutput) {
    struct Row {
        const char* locale;
        const char* errorPrefix;
    };
    const Row rows[] = {{"LANG=zh_CN.UTF-8", "[错误]"}, {"LANG=en_US.UTF-8", "[Error]"}};
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        const ChildResult r = runCommand({ATM_FAST_PROGRAM}, folder.path(), "123456\n1234\r1\n1234567\n6\n",
                                         {"PATH=/usr/bin:/bin", row.locale});
        EXPECT_EQ(r.exitCode, 0) << row.locale;
        EXPECT_TRUE(has(r.out, row.errorPrefix)) << row.locale << "\n" << r.out;
        EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "106") << row.locale;
    }
}

// `make run`'s script: it makes the demo folder on first use, and Ctrl-C
// (at the account prompt and during the password) ends the machine and the
// script with status 0, the terminal restored; so it does when the script's
// standard error (or output and error) is not the terminal but a file or a
// pipe, as in `make run 2>err.log` and `make run 2>&1 | tee log`.
TEST(CommandLine, TheDemoRunEndsWithoutAnErrorOnCtrlC) {
    struct Row {
        const char* name;
        bool atPassword;
        const char* redirect;
    };
    const Row rows[] = {{"at the account prompt", false, ""},
                        {"during the password", true, ""},
                        {"standard error to a file", true, " 2>err.log"},
                        {"both through a pipe", false, " 2>&1 | cat"}};
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        const std::string shell = std::string("set -o pipefail; \"$@\"") + row.redirect;
        TerminalRun run({"/bin/bash", "-c", shell, "bash", "/bin/bash", ATM_RUN_DEMO_SCRIPT, ATM_FAST_PROGRAM,
                         folder.file("demo"), folder.path()},
                        folder.path(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}, false);
        EXPECT_TRUE(run.waitFor("请输入您的账号：")) << row.name << "\n" << run.screen();
        if (row.atPassword) {
            run.type("123456\r");
            EXPECT_TRUE(run.waitForKeyMode()) << row.name;
            run.type("12");
        }
        run.type("\x03");
        const int status = run.waitExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name << ": status " << status;
        EXPECT_TRUE(run.settings().c_lflag & ECHO) << row.name;
        EXPECT_EQ(folder.read("demo/123456.txt"), folder.read("123456.txt")) << row.name;
    }
}

// A command that walks the whole bank shows its progress on standard error
// when that is a terminal (count, total, rate, one line drawn again in
// place, ended once done), and nothing when it is not.
TEST(Admin, ProgressShowsOnlyAtATerminal) {
    const auto bareBank = [](ScratchFolder& folder) {
        for (int i = 0; i < 8; ++i) {
            const std::string number = std::to_string(700 + i);
            folder.write(number + ".txt", number + "\r\npw" + number + "\r\n1\r\n");
        }
    };
    ScratchFolder atTerminal;
    bareBank(atTerminal);
    TerminalRun run({ATM_ADMIN_PROGRAM, "upgrade"}, atTerminal.path(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"},
                    false);
    const int status = run.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string screen = run.screen();
    EXPECT_TRUE(has(screen, "\rupgrade 8/8 (100%) ")) << screen;
    EXPECT_TRUE(has(screen, "共加密 8 个账户的密码\n")) << screen;
    const std::size_t finalLine = screen.find("\rupgrade 8/8 (100%) ");
    ASSERT_NE(finalLine, std::string::npos);
    EXPECT_EQ(screen.find('\n', finalLine), screen.find("\x1b[K\n", finalLine) + 3) << "the line is not ended once done";
    ScratchFolder piped;
    bareBank(piped);
    const ChildResult r = admin(piped.path(), {"upgrade"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has(r.out, "共加密 8 个账户的密码\n")) << r.out;
    for (int i = 0; i < 8; ++i) {
        const std::string number = std::to_string(700 + i);
        expectStoredFormOf(splitAccountFile(piped.read(number + ".txt")).password, "pw" + number, number);
    }
}

// The help of every program, in both languages, names the variable that
// chooses the bank.
TEST(CommandLine, EveryHelpNamesTheBankVariable) {
    ScratchFolder folder;
    for (const char* program : {ATM_PROGRAM, ATM_DEBUG_PROGRAM, ATM_ADMIN_PROGRAM}) {
        for (const char* locale : {"LANG=zh_CN.UTF-8", "LANG=en_US.UTF-8"}) {
            const ChildResult r = runCommand({program, "--help"}, folder.path(), "", {"PATH=/usr/bin:/bin", locale});
            EXPECT_EQ(r.exitCode, 0) << program << " " << locale;
            EXPECT_TRUE(has(r.out, "ATM_BANK=postgresql://")) << program << " " << locale << "\n" << r.out;
        }
    }
}

// Standard output holds only results: the password prompts go to standard
// error, so that `atm_admin open ... > file` keeps the prompts on the screen.
TEST(Admin, PasswordPromptsAreNotResults) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const Row rows[] = {
        {{"open", "555555", "5"}, "已开户：555555，余额 5\n"},
        {{"passwd", "123456"}, "密码已修改：123456\n"},
    };
    for (const Row& row : rows) {
        const ChildResult r = admin(folder.path(), row.args, "pw\npw\n");
        EXPECT_EQ(r.exitCode, 0) << joined(row.args);
        EXPECT_EQ(r.out, row.out) << joined(row.args);
        EXPECT_EQ(r.err, "请输入新密码：\n请再次输入新密码：\n") << joined(row.args);
    }
}

// list for programs: RFC 4180 (CR LF, a field with a comma or a quote in
// quotes, each quote doubled), English names, exact plain amounts, no total
// line; and nothing else on standard output.
TEST(Admin, ListAsCsvIsExactAndQuoted) {
    ScratchFolder folder;
    folder.write("1,2.txt", "1,2\r\npw\r\n1e+06\r\n");
    folder.write("3\"4.txt", "3\"4\r\npw\r\n0.000123\r\n");
    folder.writeAccount("123456", "1234", "99999.5");
    folder.write(".123456.kept", "kept\r\n");
    ASSERT_EQ(admin(folder.path(), {"upgrade"}).exitCode, 0);
    folder.write("777.txt", "777\r\nbare\r\n2.5\r\n");
    const ChildResult r = admin(folder.path(), {"list", "--csv"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "number,balance,password,kept\r\n"
              "\"1,2\",1000000,stored,no\r\n"
              "123456,99999.5,stored,yes\r\n"
              "\"3\"\"4\",0.000123,stored,no\r\n"
              "777,2.5,bare,no\r\n");
    EXPECT_EQ(r.err, "");
    // The same in English: the names and values are never translated.
    const ChildResult english = runCommand({ATM_ADMIN_PROGRAM, "--csv", "list"}, folder.path(), "",
                                           {"PATH=/usr/bin:/bin", "LANG=en_US.UTF-8"});
    EXPECT_EQ(english.out, r.out);
}

// At a terminal, list has a header and aligned columns, amounts to the right,
// then the total; redirected, its lines stay as they were.
TEST(Admin, ListAtATerminalHasAHeaderAndAlignedColumns) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "2000");
    folder.writeAccount("9", "1234", "5");
    folder.write(".9.kept", "kept\r\n");
    TerminalRun run({ATM_ADMIN_PROGRAM, "list"}, folder.path(), {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"},
                    false);
    ASSERT_TRUE(run.waitFor("总余额 2005\n")) << run.screen();
    EXPECT_EQ(run.screen(),
              "账号    余额  密码        卡\n"
              "123456  2000  密码已加密\n"
              "9          5  密码已加密  卡已没收\n"
              "共 2 个账户，总余额 2005\n");
    const ChildResult piped = admin(folder.path(), {"list"});
    EXPECT_EQ(piped.out, "123456  2000  密码已加密\n9  5  密码已加密  卡已没收\n共 2 个账户，总余额 2005\n");
}

TEST(Admin, OpenWritesTheStoredFormAndTheBalanceAsTheMachineWould) {
    struct Row {
        std::string balance, input, password, balanceLine;
    };
    const Row rows[] = {
        {"10.5", "pw\npw\n", "pw", "10.5"},
        {"0", "two words\r\ntwo words\r\n", "two words", "0"},
        {"1234560", "x\nx", "x", "1.23456e+06"},
        {"0.000100", "p\np\n", "p", "0.0001"},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        const ChildResult r = admin(folder.path(), {"open", "555555", row.balance}, row.input);
        EXPECT_EQ(r.exitCode, 0) << row.balance << "\nerr: " << r.err;
        EXPECT_TRUE(has(r.out, "已开户：555555，余额 " + row.balanceLine + "\n")) << row.balance << r.out;
        const AccountLines lines = splitAccountFile(folder.read("555555.txt"));
        EXPECT_TRUE(lines.crlf) << row.balance;
        EXPECT_EQ(lines.number, "555555") << row.balance;
        EXPECT_EQ(lines.balance, row.balanceLine) << row.balance;
        expectStoredFormOf(lines.password, row.password, row.balance);
        EXPECT_EQ(folder.listing(), ".atm-bank.lock .atm-temp/ 555555.txt") << row.balance;
    }
}

TEST(Admin, PasswdReplacesOnlyThePassword) {
    ScratchFolder folder;
    folder.write("123456.txt", "123456\n1234\n0.10\n");
    folder.write(".123456.tries", "2\r\n");
    const ChildResult r = admin(folder.path(), {"passwd", "123456"}, "new one\r\nnew one\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "密码已修改：123456\n")) << r.out;
    EXPECT_EQ(folder.read(".123456.tries"), "<missing>") << "the old password's tries still count";
    const AccountLines lines = splitAccountFile(folder.read("123456.txt"));
    EXPECT_EQ(lines.number, "123456");
    EXPECT_EQ(lines.balance, "0.1");
    expectStoredFormOf(lines.password, "new one", "passwd");
}

TEST(Admin, UpgradeStoresEveryBarePasswordAndTouchesNothingElse) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    folder.write("158100.txt", "158100\n1581\n2000\n");
    folder.write("901120.txt", "901120\r\n9011\r\n1.5e+06\r\n");
    folder.write("777777.txt", "777777 garbled\n");
    const std::string stored = folder.read("123456.txt");
    const ChildResult r = admin(folder.path(), {"upgrade"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "密码已加密：158100\n密码已加密：901120\n共加密 2 个账户的密码\n");
    struct Row {
        std::string number, password, balance;
    };
    const Row rows[] = {{"158100", "1581", "2000"}, {"901120", "9011", "1.5e+06"}};
    for (const Row& row : rows) {
        const AccountLines lines = splitAccountFile(folder.read(row.number + ".txt"));
        EXPECT_TRUE(lines.crlf) << row.number;
        EXPECT_EQ(lines.balance, row.balance) << row.number;
        expectStoredFormOf(lines.password, row.password, row.number);
    }
    EXPECT_EQ(folder.read("123456.txt"), stored);
    EXPECT_EQ(folder.read("777777.txt"), "777777 garbled\n");
}

TEST(Admin, ListShowsEveryAccountAndTheExactTotal) {
    ScratchFolder folder;
    folder.writeAccount("111111", "1", "0.1");
    folder.write("222222.txt", "222222\r\nbare\r\n0.2\r\n");
    folder.writeAccount("333333", "3", "1.23457e+06");
    folder.write(".333333.kept", "kept\r\n");
    folder.write("444444.txt", "garbled\r\n");
    folder.writeAccount("555555", "5", "1e-05");
    const ChildResult r = admin(folder.path(), {"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "111111  0.1  密码已加密\n"
              "222222  0.2  密码未加密\n"
              "333333  1.23457e+06  密码已加密  卡已没收\n"
              "555555  1e-05  密码已加密\n"
              "共 4 个账户，总余额 1234570.30001\n");
}

TEST(Admin, ListTotalsExactlyWhateverTheSigns) {
    struct Row {
        std::vector<const char*> balances;  // of accounts 100001, 100002, ...
        const char* total;
    };
    const Row rows[] = {
        {{"5", "-20"}, "-15"},  // the running sum crosses zero
        {{"-20", "5"}, "-15"},
        {{"-5", "-20"}, "-25"},
        {{"0.1", "-0.1"}, "0"},
        {{"-0.5", "20", "-30"}, "-10.5"},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        for (std::size_t i = 0; i < row.balances.size(); ++i) {
            folder.writeAccount(std::to_string(100001 + i), "1", row.balances[i]);
        }
        const ChildResult r = admin(folder.path(), {"list"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string last = "共 " + std::to_string(row.balances.size()) + " 个账户，总余额 " + row.total + "\n";
        EXPECT_TRUE(r.out.size() >= last.size() && r.out.compare(r.out.size() - last.size(), last.size(), last) == 0)
            << "total of " << row.balances.size() << " accounts, want " << row.total << ":\n" << r.out;
    }
}

// A machine killed between the two account files of a transfer: its
// renames are the intent record's, the customer's file's, the target's and
// the card return's, so the kill that strace makes at the third leaves the
// customer's file new and the target's old. The list completes the transfer
// before it adds up.
TEST(Admin, ListAfterAHalfDoneTransferShowsTheCompletedTotal) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    // The machine is killed at each rename in turn, each time in a fresh
    // folder, until one falls between the customer's file and the target's
    // (the third, as long as the order above holds).
    std::unique_ptr<ScratchFolder> kept;
    bool halfDone = false;
    for (int k = 1; k <= 8 && !halfDone; ++k) {
        kept = std::make_unique<ScratchFolder>();
        const ScratchFolder& folder = *kept;
        folder.writeAccount("123456", "1234", "100");
        folder.writeAccount("901120", "8888", "50");
        const ChildResult killed = runCommand(
            {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename", "-e",
             "inject=rename:signal=SIGKILL:when=" + std::to_string(k), ATM_FAST_PROGRAM},
            folder.path(), "123456\n1234\r4\n901120\n30\n6\n", {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_NE(killed.exitCode, 0) << "the machine was not killed at rename #" << k;
        halfDone = splitAccountFile(folder.read("123456.txt")).balance == "70" &&
                   splitAccountFile(folder.read("901120.txt")).balance == "50";
    }
    ASSERT_TRUE(halfDone) << "no kill fell between the two files";
    const ScratchFolder& folder = *kept;
    const ChildResult r = admin(folder.path(), {"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "123456  70  密码已加密\n"
              "901120  80  密码已加密\n"
              "共 2 个账户，总余额 150\n");
}

// The operator changes the password of an account while a machine posts to
// it: the tool has read the account and waits for the new password when the
// deposit lands; the deposit stays, and the new password is the one kept.
TEST(AdminAndMachine, PasswdWhileAMachinePostsKeepsThePosting) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    TerminalRun run({ATM_ADMIN_PROGRAM, "passwd", "123456"}, folder.path(),
                    {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}, false);
    ASSERT_TRUE(run.waitFor("请输入新密码：")) << run.screen();
    const ChildResult visit = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\n1234\r1\n50\n", kEnv);
    EXPECT_TRUE(has(visit.out, "    已成功存入：50\n")) << visit.out;
    ASSERT_TRUE(run.waitForKeyMode());
    run.type("new\r");
    ASSERT_TRUE(run.waitFor("请再次输入新密码：")) << run.screen();
    ASSERT_TRUE(run.waitForKeyMode());
    run.type("new\r");
    ASSERT_TRUE(run.waitFor("密码已修改：123456\n")) << run.screen();
    const int status = run.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const AccountLines lines = splitAccountFile(folder.read("123456.txt"));
    EXPECT_EQ(lines.balance, "150") << "the deposit was lost";
    expectStoredFormOf(lines.password, "new", "passwd");
}

TEST(Admin, CheckNamesEveryProblemAndChangesNothing) {
    const std::string stored = storedPassword::make("pw", "fixed-test-salt!", 1000);
    struct Row {
        std::string name, content;  // content "<dir>": a folder of that name
        std::string line;           // "" for a folder without problems
    };
    const Row rows[] = {
        {"abc.txt", "hello", "abc.txt：不是账户，不是恰好三项（账号、密码、余额）"},
        {"222222.txt", "333333\r\n" + stored + "\r\n5\r\n", "222222.txt：不是账户，文件中的账号与文件名不同"},
        {"333333.txt", "333333\r\n" + stored + "\r\n1234567\r\n", "333333.txt：不是账户，余额不是最多六位有效数字的数"},
        {"big.txt", std::string(5000, '1'), "big.txt：不是账户，文件超过 4 KiB"},
        {"dir.txt", "<dir>", "dir.txt：不是账户，不是普通文件"},
        {".hidden.txt", "x", ".hidden.txt：不是账户，文件名不能作为账号"},
        {"444444.txt", "444444\r\n4444\r\n5\r\n", "444444.txt：密码未加密（可用 upgrade 加密）"},
        {".123456.txt.1234-0a1b2c3d.tmp", "123", ".123456.txt.1234-0a1b2c3d.tmp：遗留的临时文件"},
        {".atm-transfer.intent", "x", ".atm-transfer.intent：未完成的转账记录"},
        {".999999.kept", "kept\r\n", ".999999.kept：没收记录没有对应的账户文件"},
        {".123456.kept", "kept\r\n", ""},
        {".999999.tries", "2\r\n", ".999999.tries：密码错误次数记录没有对应的账户文件"},
        {".123456.tries", "2\r\n", ""},
        {"555555.txt", "555555\r\n" + stored + "\r\n-20\r\n", "555555.txt：余额为负数"},
        {"666666.txt", "666666\r\n$pbkdf2-sha256$i=0$AAECAwQFBgcICQoLDA0ODw$IkDqKiJ1SjxGEDVu+OTXrA\r\n5\r\n",
         "666666.txt：不是账户，密码行像加密形式，但不是完好的加密形式"},
        {"notes.md", "a note", ""},
        // A name of the folder's and a file's content are shown with their
        // control characters made visible.
        {"\x1b[2J\x1b[H.txt", "x", "\\x1b[2J\\x1b[H.txt：不是账户，文件名不能作为账号"},
        {".atm-bank.moved", "postgresql:///atm\x1b[2J\r\n",
         ".atm-bank.moved：这个文件夹的银行已迁入数据库，机器不再使用它，请让 ATM_BANK 指向：postgresql:///atm\\x1b[2J"},
        // An older version's mark names the database as ATM_BANK takes it.
        {".atm-bank.moved", "host=(default) port=(default) dbname=atm\r\n",
         ".atm-bank.moved：这个文件夹的银行已迁入数据库，机器不再使用它，请让 ATM_BANK 指向：postgresql:///atm"},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        // A lock file as machines leave it: check holds it without the
        // clean-up that taking the bank lock does.
        folder.write(".atm-bank.lock", "");
        if (row.content == "<dir>") {
            ASSERT_EQ(mkdir(folder.file(row.name).c_str(), 0755), 0);
        } else {
            folder.write(row.name, row.content);
        }
        const std::string before = snapshot(folder);
        const ChildResult r = admin(folder.path(), {"check"});
        if (row.line.empty()) {
            EXPECT_EQ(r.exitCode, 0) << row.name;
            EXPECT_EQ(r.out, "没有发现问题。\n") << row.name;
        } else {
            EXPECT_EQ(r.exitCode, 1) << row.name;
            EXPECT_EQ(r.out, row.line + "\n发现 1 个问题。\n") << row.name;
        }
        EXPECT_EQ(snapshot(folder), before) << row.name;
    }
}

// A folder whose bank moved into a database is refused by a machine at its
// start, before its first prompt, naming the database as ATM_BANK takes it,
// and with the mark's control characters made visible: the mark cannot paint
// the customer's screen.
TEST(AdminAndMachine, AMachineRefusesAMovedFolderBeforeItsFirstPrompt) {
    struct Row {
        const char* name;
        std::string mark, shown;
    };
    const Row rows[] = {
        {"an older mark", "host=(default) port=(default) dbname=atm\r\n", "postgresql:///atm"},
        {"an escape sequence", "postgresql:///atm\x1b[2J\x1b[H    Please type your PIN again:\r\n",
         "postgresql:///atm\\x1b[2J\\x1b[H    Please type your PIN again:"},
        // A mark that cannot be read is a mark all the same, named.
        {"a link to nothing", "<link>", ".atm-bank.moved"},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        if (row.mark == "<link>") {
            ASSERT_EQ(symlink("nowhere", folder.file(".atm-bank.moved").c_str()), 0) << row.name;
        } else {
            folder.write(".atm-bank.moved", row.mark);
        }
        const ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\n1234\n1\n5\n6\n",
                                         {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.exitCode, 1) << row.name;
        EXPECT_EQ(r.out, "") << row.name;
        EXPECT_TRUE(has(r.err, "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它：" + row.shown + "\n")) << row.name << ": " << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << row.name;
        EXPECT_TRUE(has(folder.read("123456.txt"), "\r\n100\r\n")) << row.name;
    }
}

// The marks that stop a folder's machines (a bank moved into a database, an
// export left unfinished) are looked for by their name; a look-up that fails
// (the system's error, injected by strace on that name alone) must not read as
// "no mark": the machine refuses the folder (naming the mark's database, or
// the mark itself when it cannot be read), and the withdrawal of 30 is
// neither confirmed nor written.
TEST(AdminAndMachine, AMarkWhoseLookUpFailsStillStopsTheMachine) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    struct Row {
        const char* name;
        const char* mark;
        std::string content;
        const char* error;    // what every look-up of the mark's name fails with
        std::string refusal;  // the refusal's words, before what it names
        int status = 1;       // the machine's exit status
        bool onScreen = false;  // the refusal is on the screen, not on standard error
    };
    const Row rows[] = {
        {"moved, EIO", ".atm-bank.moved", "postgresql:///atm\r\n", "EIO",
         "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它："},
        {"moved, ENOMEM", ".atm-bank.moved", "postgresql:///atm\r\n", "ENOMEM",
         "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它："},
        {"unfinished export, EIO", ".atm-export.unfinished", "unfinished\r\n", "EIO",
         "银行文件无法使用：.atm-export.unfinished\n"},
        // A kept card whose mark cannot be looked up stays kept: refused at
        // the login, and the visit ends with its input.
        {"kept card, EIO", ".123456.kept", "kept\r\n", "EIO", screenText::kCardKept, 0, true},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        folder.write(row.mark, row.content);
        const ChildResult r = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", row.mark, "-e",
                                          std::string("inject=%%stat:error=") + row.error,
                                          ATM_FAST_PROGRAM},
                                         folder.path(), "123456\n1234\n2\n30\n6\n",
                                         {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(r.exitCode, row.status) << row.name << ": " << r.out;
        EXPECT_TRUE(has(row.onScreen ? r.out : r.err, row.refusal)) << row.name << ": " << r.out << r.err;
        EXPECT_FALSE(has(r.out, screenText::kWithdrawn)) << row.name << ": " << r.out;
        EXPECT_TRUE(has(folder.read("123456.txt"), "\r\n100\r\n")) << row.name << ": " << folder.read("123456.txt");
    }
}

// A posting asks right before it writes whether the bank's lock file is still
// the folder's; a look-up of its name that keeps failing (the system's error,
// injected by strace on the first 300 look-ups of that name) is no lock file
// replaced by another machine, to be waited out by trying again and again
// without a word: the machine stops naming the lock file, and the deposit is
// neither confirmed nor written.
TEST(AdminAndMachine, ALockFileWhoseLookUpKeepsFailingStopsTheMachineNamingIt) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    const ChildResult r = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", ".atm-bank.lock", "-e",
                                      "inject=%%stat:error=EIO:when=1..300", ATM_FAST_PROGRAM},
                                     folder.path(), "123456\n1234\n1\n5\n6\n",
                                     {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(has(r.err, "银行文件无法使用：.atm-bank.lock\n")) << r.err;
    EXPECT_FALSE(has(r.out, screenText::kDeposited)) << r.out;
    EXPECT_TRUE(has(folder.read("123456.txt"), "\r\n100\r\n")) << folder.read("123456.txt");
}

// A command that only reads makes no lock file where there is none.
TEST(Admin, ListMakesNoLockFile) {
    for (bool withAccount : {false, true}) {
        ScratchFolder folder;
        if (withAccount) folder.writeAccount("123456", "1234", "100");
        const std::string before = folder.listing();
        const ChildResult r = admin(folder.path(), {"list"});
        EXPECT_EQ(r.exitCode, 0) << withAccount;
        EXPECT_TRUE(has(r.out, withAccount ? "总余额 100" : "总余额 0")) << r.out;
        EXPECT_EQ(folder.listing(), before) << withAccount;
    }
}

TEST(Admin, CheckTakesNoLockFileWhereThereIsNone) {
    ScratchFolder folder;
    folder.write("123456.txt", "123456\r\n1234\r\n5\r\n");
    folder.write(".123456.txt.1-0000000a.tmp", "");
    const ChildResult r = admin(folder.path(), {"check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, ".123456.txt.1-0000000a.tmp：遗留的临时文件\n123456.txt：密码未加密（可用 upgrade 加密）\n发现 2 个问题。\n");
    EXPECT_EQ(folder.listing(), ".123456.txt.1-0000000a.tmp 123456.txt");
}

TEST(Admin, ReleaseAndAnotherFolderWithDashC) {
    ScratchFolder bank, elsewhere;
    bank.writeAccount("123456", "1234", "100");
    bank.write(".123456.kept", "kept\r\n");
    const ChildResult r = admin(elsewhere.path(), {"-C", bank.path(), "release", "123456"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "已解除没收：123456\n");
    EXPECT_EQ(bank.listing(), ".atm-bank.lock 123456.txt");
    EXPECT_EQ(elsewhere.listing(), "");
}

TEST(Admin, ThePasswordTypedAtOpenNeverShows) {
    ScratchFolder folder;
    TerminalRun run({ATM_ADMIN_PROGRAM, "open", "555555", "10"}, folder.path(),
                    {"PATH=/usr/bin:/bin", "TERM=xterm", "LC_ALL=C.UTF-8"}, false);
    // Each entry with a wrong last key erased (DEL, the terminal's erase key).
    const char* prompts[] = {"请输入新密码：", "请再次输入新密码："};
    for (const char* prompt : prompts) {
        ASSERT_TRUE(run.waitFor(prompt)) << run.screen();
        ASSERT_TRUE(run.waitForKeyMode());
        run.type("s3cr3tX\x7f\r");
        ASSERT_TRUE(run.waitFor("*******\b \b\n")) << run.screen();
    }
    ASSERT_TRUE(run.waitFor("已开户：555555，余额 10\n")) << run.screen();
    const int status = run.waitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(has(run.screen(), "s3cr3t")) << run.screen();
    EXPECT_TRUE(run.settings().c_lflag & ECHO) << "echo restored";
    expectStoredFormOf(splitAccountFile(folder.read("555555.txt")).password, "s3cr3t", "pty");
}

// The machine's visits on accounts the tool made or released.
TEST(AdminAndMachine, AnOpenedAccountServesAWholeVisit) {
    ScratchFolder folder;
    ASSERT_EQ(admin(folder.path(), {"open", "555555", "300"}, "4321\n4321\n").exitCode, 0);
    const ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), "555555\n4321\r2\n50\n6\n", kEnv);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(has(r.out, "    已成功取出：50\n")) << r.out;
    EXPECT_EQ(splitAccountFile(folder.read("555555.txt")).balance, "250");
}

// Two wrong tries, then the bank sets a new password (passwd), or opens the
// number afresh after its account was closed (open): the customer's first
// typo afterwards is only a wrong try.
TEST(AdminAndMachine, ANewPasswordFromTheBankStartsTheTriesAfresh) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    const Row rows[] = {{"passwd", {"passwd", "123456"}}, {"open", {"open", "123456", "100"}}};
    for (const Row& row : rows) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\na\nb\n", kEnv);
        ASSERT_EQ(folder.read(".123456.tries"), "2\r\n") << row.name;
        if (std::string(row.name) == "open") {
            ASSERT_EQ(unlink(folder.file("123456.txt").c_str()), 0);
        }
        ASSERT_EQ(admin(folder.path(), row.args, "4321\n4321\n").exitCode, 0) << row.name;
        r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\nc\n4321\n1\n5\n6\n", kEnv);
        EXPECT_FALSE(has(r.out, "没收")) << row.name << r.out;
        EXPECT_TRUE(has(r.out, "    已成功存入：5\n")) << row.name << r.out;
        EXPECT_EQ(folder.read(".123456.kept"), "<missing>") << row.name;
    }
}

TEST(AdminAndMachine, AReleasedCardLogsInAgain) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    folder.write(".123456.kept", "kept\r\n");
    const std::string visit = "123456\n1234\r1\n50\n6\n";
    ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), visit, kEnv);
    EXPECT_TRUE(has(r.out, "    [错误]该卡已被没收，请联系银行！\n")) << r.out;
    EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "100");
    ASSERT_EQ(admin(folder.path(), {"release", "123456"}).exitCode, 0);
    r = runProgram(ATM_FAST_PROGRAM, folder.path(), visit, kEnv);
    EXPECT_FALSE(has(r.out, "该卡已被没收")) << r.out;
    EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "150");
}

// A kept mark that is not a file (a folder, a FIFO) still keeps the card;
// `check` names it, and `release` says why it cannot remove it and leaves
// the count of tries as it was.
TEST(AdminAndMachine, AKeptMarkThatIsNotAFileKeepsTheCardAndIsNamed) {
    for (const char* kind : {"folder", "fifo"}) {
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        folder.write(".123456.tries", "1\r\n");
        const std::string mark = folder.file(".123456.kept");
        ASSERT_EQ(std::string(kind) == "folder" ? mkdir(mark.c_str(), 0700) : mkfifo(mark.c_str(), 0600), 0) << kind;
        ChildResult r = runProgram(ATM_FAST_PROGRAM, folder.path(), "123456\n1234\r1\n50\n6\n", kEnv);
        EXPECT_TRUE(has(r.out, "    [错误]该卡已被没收，请联系银行！\n")) << kind << r.out;
        EXPECT_EQ(splitAccountFile(folder.read("123456.txt")).balance, "100") << kind;
        r = admin(folder.path(), {"check"});
        EXPECT_EQ(r.exitCode, 1) << kind;
        EXPECT_EQ(r.out, ".123456.kept：无法使用（不是普通文件，或无法读写）\n发现 1 个问题。\n") << kind;
        r = admin(folder.path(), {"release", "123456"});
        EXPECT_EQ(r.exitCode, 1) << kind;
        EXPECT_EQ(r.err, "[错误]没收记录不是普通文件，无法解除，请先查看并手动删除：.123456.kept\n") << kind;
        EXPECT_EQ(folder.read(".123456.tries"), "1\r\n") << kind;
    }
}

}  // namespace
