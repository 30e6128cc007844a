// The texts of atm_admin in both languages: Chinese as GBK bytes written as
// escapes, with the Chinese text above each, and English. Command names stay
// English words.
#pragma once

#include "language.h"

namespace adminText {

// 用法：atm_admin [-C 文件夹] 命令
//   open 账号 余额    开立新账户，新密码输入两次
//   passwd 账号       为已有账户设置新密码，余额不变
//   list              列出每个账户和银行的总余额
//   check             检查文件夹中的问题，不做任何修改
//   upgrade           把明文密码换成加密形式，余额不变
//   release 账号      解除被没收的卡
//   -h, --help        显示本说明
//   --version         显示版本
//   -C 文件夹         在该文件夹中工作（默认为当前文件夹）
inline constexpr language::Text kUsage = {
    // Chinese
    "\xd3\xc3\xb7\xa8\xa3\xba" "atm_admin [-C \xce\xc4\xbc\xfe\xbc\xd0] \xc3\xfc\xc1\xee\n"
    "  open \xd5\xcb\xba\xc5 \xd3\xe0\xb6\xee    \xbf\xaa\xc1\xa2\xd0\xc2\xd5\xcb\xbb\xa7\xa3\xac\xd0\xc2\xc3\xdc\xc2\xeb\xca\xe4\xc8\xeb\xc1\xbd\xb4\xce\n"
    "  passwd \xd5\xcb\xba\xc5       \xce\xaa\xd2\xd1\xd3\xd0\xd5\xcb\xbb\xa7\xc9\xe8\xd6\xc3\xd0\xc2\xc3\xdc\xc2\xeb\xa3\xac\xd3\xe0\xb6\xee\xb2\xbb\xb1\xe4\n"
    "  list              \xc1\xd0\xb3\xf6\xc3\xbf\xb8\xf6\xd5\xcb\xbb\xa7\xba\xcd\xd2\xf8\xd0\xd0\xb5\xc4\xd7\xdc\xd3\xe0\xb6\xee\n"
    "  check             \xbc\xec\xb2\xe9\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xb5\xc4\xce\xca\xcc\xe2\xa3\xac\xb2\xbb\xd7\xf6\xc8\xce\xba\xce\xd0\xde\xb8\xc4\n"
    "  upgrade           \xb0\xd1\xc3\xf7\xce\xc4\xc3\xdc\xc2\xeb\xbb\xbb\xb3\xc9\xbc\xd3\xc3\xdc\xd0\xce\xca\xbd\xa3\xac\xd3\xe0\xb6\xee\xb2\xbb\xb1\xe4\n"
    "  release \xd5\xcb\xba\xc5      \xbd\xe2\xb3\xfd\xb1\xbb\xc3\xbb\xca\xd5\xb5\xc4\xbf\xa8\n"
    "  -h, --help        \xcf\xd4\xca\xbe\xb1\xbe\xcb\xb5\xc3\xf7\n"
    "  --version         \xcf\xd4\xca\xbe\xb0\xe6\xb1\xbe\n"
    "  -C \xce\xc4\xbc\xfe\xbc\xd0         \xd4\xda\xb8\xc3\xce\xc4\xbc\xfe\xbc\xd0\xd6\xd0\xb9\xa4\xd7\xf7\xa3\xa8\xc4\xac\xc8\xcf\xce\xaa\xb5\xb1\xc7\xb0\xce\xc4\xbc\xfe\xbc\xd0\xa3\xa9\n",
    // English
    "Usage: atm_admin [-C FOLDER] COMMAND\n"
    "  open NUMBER BALANCE  open a new account; its password is typed twice\n"
    "  passwd NUMBER        set a new password for an account; the balance stays\n"
    "  list                 list every account and the bank's total balance\n"
    "  check                look for problems in the folder; change nothing\n"
    "  upgrade              put bare passwords in stored form; balances stay\n"
    "  release NUMBER       give a confiscated card back\n"
    "  -h, --help           show this help\n"
    "  --version            show the version\n"
    "  -C FOLDER            work in that folder (by default the current one)\n"};
// 请输入新密码：
inline constexpr language::Text kNewPassword = {"\xc7\xeb\xca\xe4\xc8\xeb\xd0\xc2\xc3\xdc\xc2\xeb\xa3\xba", "Please enter the new password: "};
// 请再次输入新密码：
inline constexpr language::Text kRepeatPassword = {"\xc7\xeb\xd4\xd9\xb4\xce\xca\xe4\xc8\xeb\xd0\xc2\xc3\xdc\xc2\xeb\xa3\xba", "Please enter the new password again: "};
// 已开户：
inline constexpr language::Text kOpened = {"\xd2\xd1\xbf\xaa\xbb\xa7\xa3\xba", "Account opened: "};
// ，余额 
inline constexpr language::Text kBalanceWord = {"\xa3\xac\xd3\xe0\xb6\xee ", ", balance "};
// 密码已修改：
inline constexpr language::Text kPasswordChanged = {"\xc3\xdc\xc2\xeb\xd2\xd1\xd0\xde\xb8\xc4\xa3\xba", "Password changed: "};
// 密码已加密：
inline constexpr language::Text kUpgraded = {"\xc3\xdc\xc2\xeb\xd2\xd1\xbc\xd3\xc3\xdc\xa3\xba", "Password put in stored form: "};
// 共加密 
inline constexpr language::Text kUpgradedHead = {"\xb9\xb2\xbc\xd3\xc3\xdc ", "Passwords put in stored form: "};
//  个账户的密码
inline constexpr language::Text kUpgradedTail = {" \xb8\xf6\xd5\xcb\xbb\xa7\xb5\xc4\xc3\xdc\xc2\xeb", ""};
// 已解除没收：
inline constexpr language::Text kReleased = {"\xd2\xd1\xbd\xe2\xb3\xfd\xc3\xbb\xca\xd5\xa3\xba", "Card released: "};
// 密码已加密
inline constexpr language::Text kStored = {"\xc3\xdc\xc2\xeb\xd2\xd1\xbc\xd3\xc3\xdc", "password stored"};
// 密码未加密
inline constexpr language::Text kBare = {"\xc3\xdc\xc2\xeb\xce\xb4\xbc\xd3\xc3\xdc", "bare password"};
// 卡已没收
inline constexpr language::Text kKept = {"\xbf\xa8\xd2\xd1\xc3\xbb\xca\xd5", "card confiscated"};
// 共 
inline constexpr language::Text kListHead = {"\xb9\xb2 ", "Total: "};
//  个账户，总余额 
inline constexpr language::Text kListMiddle = {" \xb8\xf6\xd5\xcb\xbb\xa7\xa3\xac\xd7\xdc\xd3\xe0\xb6\xee ", " accounts, balance "};
// [错误]柜员机不接受这个账号：
inline constexpr language::Text kBadNumber = {"[\xb4\xed\xce\xf3]\xb9\xf1\xd4\xb1\xbb\xfa\xb2\xbb\xbd\xd3\xca\xdc\xd5\xe2\xb8\xf6\xd5\xcb\xba\xc5\xa3\xba", "[Error] The machine does not accept this account number: "};
// [错误]余额必须是柜员机接受的金额（不为负数，最多六位有效数字）：
inline constexpr language::Text kBadBalance = {"[\xb4\xed\xce\xf3]\xd3\xe0\xb6\xee\xb1\xd8\xd0\xeb\xca\xc7\xb9\xf1\xd4\xb1\xbb\xfa\xbd\xd3\xca\xdc\xb5\xc4\xbd\xf0\xb6\xee\xa3\xa8\xb2\xbb\xce\xaa\xb8\xba\xca\xfd\xa3\xac\xd7\xee\xb6\xe0\xc1\xf9\xce\xbb\xd3\xd0\xd0\xa7\xca\xfd\xd7\xd6\xa3\xa9\xa3\xba", "[Error] The balance must be an amount the machine accepts (not negative, at most six significant digits): "};
// [错误]该账号的文件已存在：
inline constexpr language::Text kExists = {"[\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xba\xc5\xb5\xc4\xce\xc4\xbc\xfe\xd2\xd1\xb4\xe6\xd4\xda\xa3\xba", "[Error] The file of this account already exists: "};
// [错误]该卡号留有没收记录，请先用 release 解除：
inline constexpr language::Text kKeptNumber = {"[\xb4\xed\xce\xf3]\xb8\xc3\xbf\xa8\xba\xc5\xc1\xf4\xd3\xd0\xc3\xbb\xca\xd5\xbc\xc7\xc2\xbc\xa3\xac\xc7\xeb\xcf\xc8\xd3\xc3 release \xbd\xe2\xb3\xfd\xa3\xba", "[Error] This card number has a confiscation record; release it first: "};
// [错误]两次输入的密码不一致，未做任何修改。
inline constexpr language::Text kDiffer = {"[\xb4\xed\xce\xf3]\xc1\xbd\xb4\xce\xca\xe4\xc8\xeb\xb5\xc4\xc3\xdc\xc2\xeb\xb2\xbb\xd2\xbb\xd6\xc2\xa3\xac\xce\xb4\xd7\xf6\xc8\xce\xba\xce\xd0\xde\xb8\xc4\xa1\xa3", "[Error] The two passwords differ; nothing was changed."};
// [错误]密码过长，未做任何修改。
inline constexpr language::Text kOverlong = {"[\xb4\xed\xce\xf3]\xc3\xdc\xc2\xeb\xb9\xfd\xb3\xa4\xa3\xac\xce\xb4\xd7\xf6\xc8\xce\xba\xce\xd0\xde\xb8\xc4\xa1\xa3", "[Error] The password is too long; nothing was changed."};
// [错误]输入已结束，未做任何修改。
inline constexpr language::Text kEnded = {"[\xb4\xed\xce\xf3]\xca\xe4\xc8\xeb\xd2\xd1\xbd\xe1\xca\xf8\xa3\xac\xce\xb4\xd7\xf6\xc8\xce\xba\xce\xd0\xde\xb8\xc4\xa1\xa3", "[Error] The input ended; nothing was changed."};
// [错误]该账户无法使用：
inline constexpr language::Text kNoAccount = {"[\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xbb\xa7\xce\xde\xb7\xa8\xca\xb9\xd3\xc3\xa3\xba", "[Error] This account cannot be used: "};
// [错误]该卡没有被没收：
inline constexpr language::Text kNotKept = {"[\xb4\xed\xce\xf3]\xb8\xc3\xbf\xa8\xc3\xbb\xd3\xd0\xb1\xbb\xc3\xbb\xca\xd5\xa3\xba", "[Error] This card has not been confiscated: "};
// [错误]无法写入文件：
inline constexpr language::Text kWriteFailed = {"[\xb4\xed\xce\xf3]\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xa3\xba", "[Error] Cannot write the file: "};
// [错误]无法进入文件夹：
inline constexpr language::Text kNoFolder = {"[\xb4\xed\xce\xf3]\xce\xde\xb7\xa8\xbd\xf8\xc8\xeb\xce\xc4\xbc\xfe\xbc\xd0\xa3\xba", "[Error] Cannot enter the folder: "};
// ：不是账户，
inline constexpr language::Text kNotAccount = {"\xa3\xba\xb2\xbb\xca\xc7\xd5\xcb\xbb\xa7\xa3\xac", ": not an account, "};
// ：密码未加密（可用 upgrade 加密）
inline constexpr language::Text kBarePassword = {"\xa3\xba\xc3\xdc\xc2\xeb\xce\xb4\xbc\xd3\xc3\xdc\xa3\xa8\xbf\xc9\xd3\xc3 upgrade \xbc\xd3\xc3\xdc\xa3\xa9", ": bare password (upgrade puts it in stored form)"};
// ：遗留的临时文件
inline constexpr language::Text kStaleTemporary = {"\xa3\xba\xd2\xc5\xc1\xf4\xb5\xc4\xc1\xd9\xca\xb1\xce\xc4\xbc\xfe", ": a temporary file left behind"};
// ：未完成的转账记录
inline constexpr language::Text kLeftoverIntent = {"\xa3\xba\xce\xb4\xcd\xea\xb3\xc9\xb5\xc4\xd7\xaa\xd5\xcb\xbc\xc7\xc2\xbc", ": an unfinished transfer record"};
// ：没收记录没有对应的账户文件
inline constexpr language::Text kOrphanMark = {"\xa3\xba\xc3\xbb\xca\xd5\xbc\xc7\xc2\xbc\xc3\xbb\xd3\xd0\xb6\xd4\xd3\xa6\xb5\xc4\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe", ": a confiscation record with no account file"};
// 发现 
inline constexpr language::Text kProblemsHead = {"\xb7\xa2\xcf\xd6 ", "Problems found: "};
//  个问题。
inline constexpr language::Text kProblemsTail = {" \xb8\xf6\xce\xca\xcc\xe2\xa1\xa3", "."};
// 没有发现问题。
inline constexpr language::Text kNoProblems = {"\xc3\xbb\xd3\xd0\xb7\xa2\xcf\xd6\xce\xca\xcc\xe2\xa1\xa3", "No problems found."};
// （
inline constexpr language::Text kOpenParen = {"\xa3\xa8", " ("};
// ）
inline constexpr language::Text kCloseParen = {"\xa3\xa9", ")"};
// 文件名不能作为账号
inline constexpr language::Text kWhyUnsafe = {"\xce\xc4\xbc\xfe\xc3\xfb\xb2\xbb\xc4\xdc\xd7\xf7\xce\xaa\xd5\xcb\xba\xc5", "the file name cannot be an account number"};
// 无法读取
inline constexpr language::Text kWhyMissing = {"\xce\xde\xb7\xa8\xb6\xc1\xc8\xa1", "cannot be read"};
// 不是普通文件
inline constexpr language::Text kWhyNotRegular = {"\xb2\xbb\xca\xc7\xc6\xd5\xcd\xa8\xce\xc4\xbc\xfe", "not a regular file"};
// 文件超过 4 KiB
inline constexpr language::Text kWhyTooLarge = {"\xce\xc4\xbc\xfe\xb3\xac\xb9\xfd 4 KiB", "the file is larger than 4 KiB"};
// 不是恰好三项（账号、密码、余额）
inline constexpr language::Text kWhyWordCount = {"\xb2\xbb\xca\xc7\xc7\xa1\xba\xc3\xc8\xfd\xcf\xee\xa3\xa8\xd5\xcb\xba\xc5\xa1\xa2\xc3\xdc\xc2\xeb\xa1\xa2\xd3\xe0\xb6\xee\xa3\xa9", "not exactly three items (number, password, balance)"};
// 文件中的账号与文件名不同
inline constexpr language::Text kWhyNumberDiffers = {"\xce\xc4\xbc\xfe\xd6\xd0\xb5\xc4\xd5\xcb\xba\xc5\xd3\xeb\xce\xc4\xbc\xfe\xc3\xfb\xb2\xbb\xcd\xac", "the number in the file differs from the file name"};
// 余额不是最多六位有效数字的数
inline constexpr language::Text kWhyBadBalance = {"\xd3\xe0\xb6\xee\xb2\xbb\xca\xc7\xd7\xee\xb6\xe0\xc1\xf9\xce\xbb\xd3\xd0\xd0\xa7\xca\xfd\xd7\xd6\xb5\xc4\xca\xfd", "the balance is not a number of at most six significant digits"};

// [错误]未知的命令：
inline constexpr language::Text kUnknownCommand = {"[\xb4\xed\xce\xf3]\xce\xb4\xd6\xaa\xb5\xc4\xc3\xfc\xc1\xee\xa3\xba", "[Error] Unknown command: "};
// [错误] (a command, then kMissingTail and the argument's name)
inline constexpr language::Text kMissingHead = {"[\xb4\xed\xce\xf3]", "[Error] Missing argument of "};
//  缺少参数：
inline constexpr language::Text kMissingTail = {" \xc8\xb1\xc9\xd9\xb2\xce\xca\xfd\xa3\xba", ": "};
// 账号
inline constexpr language::Text kArgNumber = {"\xd5\xcb\xba\xc5", "NUMBER"};
// 余额
inline constexpr language::Text kArgBalance = {"\xd3\xe0\xb6\xee", "BALANCE"};
// 命令
inline constexpr language::Text kArgCommand = {"\xc3\xfc\xc1\xee", "COMMAND"};
// 文件夹
inline constexpr language::Text kArgFolder = {"\xce\xc4\xbc\xfe\xbc\xd0", "FOLDER"};
// [错误]多余的参数：
inline constexpr language::Text kExtraArgument = {"[\xb4\xed\xce\xf3]\xb6\xe0\xd3\xe0\xb5\xc4\xb2\xce\xca\xfd\xa3\xba", "[Error] Unexpected argument: "};
// [错误]该账户不存在： (the machine's words)
inline constexpr language::Text kNoSuchAccount = {"[\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xbb\xa7\xb2\xbb\xb4\xe6\xd4\xda\xa3\xba", "[Error] This account does not exist: "};
// ：被搁置的转账记录（账户文件已改变，未重放，请核对）
inline constexpr language::Text kSetAsideIntent = {"\xa3\xba\xb1\xbb\xb8\xe9\xd6\xc3\xb5\xc4\xd7\xaa\xd5\xcb\xbc\xc7\xc2\xbc\xa3\xa8\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xd2\xd1\xb8\xc4\xb1\xe4\xa3\xac\xce\xb4\xd6\xd8\xb7\xc5\xa3\xac\xc7\xeb\xba\xcb\xb6\xd4\xa3\xa9", ": a transfer record set aside (the account files have changed since; not replayed; please reconcile)"};
// ：无法使用（不是普通文件，或无法读写）
inline constexpr language::Text kUnusableFile = {"\xa3\xba\xce\xde\xb7\xa8\xca\xb9\xd3\xc3\xa3\xa8\xb2\xbb\xca\xc7\xc6\xd5\xcd\xa8\xce\xc4\xbc\xfe\xa3\xac\xbb\xf2\xce\xde\xb7\xa8\xb6\xc1\xd0\xb4\xa3\xa9", ": cannot be used (not a regular file, or cannot be read or written)"};
// ：银行锁被进程 
inline constexpr language::Text kLockHeldHead = {"\xa3\xba\xd2\xf8\xd0\xd0\xcb\xf8\xb1\xbb\xbd\xf8\xb3\xcc ", ": the bank lock has been held by process "};
//  占用超过 3 秒（切勿删除此文件）
inline constexpr language::Text kLockHeldTail = {" \xd5\xbc\xd3\xc3\xb3\xac\xb9\xfd 3 \xc3\xeb\xa3\xa8\xc7\xd0\xce\xf0\xc9\xbe\xb3\xfd\xb4\xcb\xce\xc4\xbc\xfe\xa3\xa9", " for more than 3 seconds (never delete this file)"};
}  // namespace adminText
