// The texts of atm_admin in both languages, Chinese and English, each
// UTF-8. Command names stay English words.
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
//   init              在数据库中建立银行的表（可重复运行）
//   import 文件夹     把账户文件夹导入数据库（全部或全不）
//   export 文件夹     把数据库中的银行写成新的账户文件夹
//   history 账号      列出该账户的每笔交易
//   -h, --help        显示本说明
//   --version         显示版本
//   -C 文件夹         在该文件夹中工作（默认为当前文件夹）
inline constexpr language::Text kUsage = {
    // Chinese
    "用法：" "atm_admin [-C 文件夹] 命令\n"
    "  open 账号 余额    开立新账户，新密码输入两次\n"
    "  passwd 账号       为已有账户设置新密码，余额不变\n"
    "  list              列出每个账户和银行的总余额\n"
    "  check             检查文件夹中的问题，不做任何修改\n"
    "  upgrade           把明文密码换成加密形式，余额不变\n"
    "  release 账号      解除被没收的卡\n"
    "  init              在数据库中建立银行的表（可重复运行）\n"
    "  import 文件夹     把账户文件夹导入数据库（全部或全不）\n"
    "  export 文件夹     把数据库中的银行写成新的账户文件夹\n"
    "  history 账号      列出该账户的每笔交易\n"
    "  resolve 交易编号  把一笔未确认的交易记为已查看\n"
    "  -h, --help        显示本说明\n"
    "  --version         显示版本\n"
    "  -C 文件夹         在该文件夹中工作（默认为当前文件夹）\n",
    // English
    "Usage: atm_admin [-C FOLDER] COMMAND\n"
    "  open NUMBER BALANCE  open a new account; its password is typed twice\n"
    "  passwd NUMBER        set a new password for an account; the balance stays\n"
    "  list                 list every account and the bank's total balance\n"
    "  check                look for problems in the folder; change nothing\n"
    "  upgrade              put bare passwords in stored form; balances stay\n"
    "  release NUMBER       give a confiscated card back\n"
    "  init                 create the bank's tables in the database (safe to repeat)\n"
    "  import FOLDER        move a folder bank into the database (all or nothing)\n"
    "  export FOLDER        write the database's bank as a new folder\n"
    "  history NUMBER       list every posting on the account\n"
    "  resolve POSTING      mark an unconfirmed posting as looked at\n"
    "  -h, --help           show this help\n"
    "  --version            show the version\n"
    "  -C FOLDER            work in that folder (by default the current one)\n"};
// 请输入新密码：
inline constexpr language::Text kNewPassword = {"请输入新密码：", "Please enter the new password: "};
// 请再次输入新密码：
inline constexpr language::Text kRepeatPassword = {"请再次输入新密码：", "Please enter the new password again: "};
// 已开户：
inline constexpr language::Text kOpened = {"已开户：", "Account opened: "};
// ，余额 
inline constexpr language::Text kBalanceWord = {"，余额 ", ", balance "};
// 密码已修改：
inline constexpr language::Text kPasswordChanged = {"密码已修改：", "Password changed: "};
// 密码已加密：
inline constexpr language::Text kUpgraded = {"密码已加密：", "Password put in stored form: "};
// 共加密 
inline constexpr language::Text kUpgradedHead = {"共加密 ", "Passwords put in stored form: "};
//  个账户的密码
inline constexpr language::Text kUpgradedTail = {" 个账户的密码", ""};
// 已解除没收：
inline constexpr language::Text kReleased = {"已解除没收：", "Card released: "};
// 密码已加密
inline constexpr language::Text kStored = {"密码已加密", "password stored"};
// 密码未加密
inline constexpr language::Text kBare = {"密码未加密", "bare password"};
// 卡已没收
inline constexpr language::Text kKept = {"卡已没收", "card confiscated"};
// 共 
inline constexpr language::Text kListHead = {"共 ", "Total: "};
//  个账户，总余额 
inline constexpr language::Text kListMiddle = {" 个账户，总余额 ", " accounts, balance "};
// [错误]柜员机不接受这个账号：
inline constexpr language::Text kBadNumber = {"[错误]柜员机不接受这个账号：", "[Error] The machine does not accept this account number: "};
// [错误]余额必须是柜员机接受的金额（不为负数，最多六位有效数字）：
inline constexpr language::Text kBadBalance = {"[错误]余额必须是柜员机接受的金额（不为负数，最多六位有效数字）：", "[Error] The balance must be an amount the machine accepts (not negative, at most six significant digits): "};
// [错误]该账号的账户已存在：
inline constexpr language::Text kExists = {"[错误]该账号的账户已存在：", "[Error] An account of this number already exists: "};
// [错误]已有账户的账号与新账号数值相同，只差开头的 0（客户会把两者当作同一个账号）：
inline constexpr language::Text kSameValue = {"[错误]已有账户的账号与新账号数值相同，只差开头的 0（客户会把两者当作同一个账号）：",
    "[Error] An account's number has the same value as the new one, differing only in leading zeros (customers would take them for one number): "};
// [错误]账号长于卡号最长的 200 字节，柜员机不接受：
inline constexpr language::Text kNumberTooLong = {"[错误]账号长于卡号最长的 200 字节，柜员机不接受：",
    "[Error] The number is longer than the 200 bytes a card number may have; the machine does not accept it: "};
// [错误]该卡号留有没收记录，请先用 release 解除：
inline constexpr language::Text kKeptNumber = {"[错误]该卡号留有没收记录，请先用 release 解除：", "[Error] This card number has a confiscation record; release it first: "};
// [错误]两次输入的密码不一致，未做任何修改。
inline constexpr language::Text kDiffer = {"[错误]两次输入的密码不一致，未做任何修改。", "[Error] The two passwords differ; nothing was changed."};
// [错误]密码过长，未做任何修改。
inline constexpr language::Text kOverlong = {"[错误]密码过长，未做任何修改。", "[Error] The password is too long; nothing was changed."};
// [错误]输入已结束，未做任何修改。
inline constexpr language::Text kEnded = {"[错误]输入已结束，未做任何修改。", "[Error] The input ended; nothing was changed."};
// [错误]该账户无法使用：
inline constexpr language::Text kNoAccount = {"[错误]该账户无法使用：", "[Error] This account cannot be used: "};
// [错误]该卡没有被没收：
inline constexpr language::Text kNotKept = {"[错误]该卡没有被没收：", "[Error] This card has not been confiscated: "};
// [错误]无法写入文件：
inline constexpr language::Text kWriteFailed = {"[错误]无法写入文件：", "[Error] Cannot write the file: "};
// [错误]无法进入文件夹：
inline constexpr language::Text kNoFolder = {"[错误]无法进入文件夹：", "[Error] Cannot enter the folder: "};
// ：不是账户，
inline constexpr language::Text kNotAccount = {"：不是账户，", ": not an account, "};
// ：密码未加密（可用 upgrade 加密）
inline constexpr language::Text kBarePassword = {"：密码未加密（可用 upgrade 加密）", ": bare password (upgrade puts it in stored form)"};
// ：遗留的临时文件
inline constexpr language::Text kStaleTemporary = {"：遗留的临时文件", ": a temporary file left behind"};
// ：未完成的转账记录
inline constexpr language::Text kLeftoverIntent = {"：未完成的转账记录", ": an unfinished transfer record"};
// ：没收记录没有对应的账户文件
inline constexpr language::Text kOrphanMark = {"：没收记录没有对应的账户文件", ": a confiscation record with no account file"};
// 发现 
inline constexpr language::Text kProblemsHead = {"发现 ", "Problems found: "};
//  个问题。
inline constexpr language::Text kProblemsTail = {" 个问题。", "."};
// 没有发现问题。
inline constexpr language::Text kNoProblems = {"没有发现问题。", "No problems found."};
// （
inline constexpr language::Text kOpenParen = {"（", " ("};
// ）
inline constexpr language::Text kCloseParen = {"）", ")"};
// 文件名不能作为账号
inline constexpr language::Text kWhyUnsafe = {"文件名不能作为账号", "the file name cannot be an account number"};
// 无法读取
inline constexpr language::Text kWhyMissing = {"无法读取", "cannot be read"};
// 不是普通文件
inline constexpr language::Text kWhyNotRegular = {"不是普通文件", "not a regular file"};
// 文件超过 4 KiB
inline constexpr language::Text kWhyTooLarge = {"文件超过 4 KiB", "the file is larger than 4 KiB"};
// 不是恰好三项（账号、密码、余额）
inline constexpr language::Text kWhyWordCount = {"不是恰好三项（账号、密码、余额）", "not exactly three items (number, password, balance)"};
// 文件中的账号与文件名不同
inline constexpr language::Text kWhyNumberDiffers = {"文件中的账号与文件名不同", "the number in the file differs from the file name"};
// 余额不是最多六位有效数字的数
inline constexpr language::Text kWhyBadBalance = {"余额不是最多六位有效数字的数", "the balance is not a number of at most six significant digits"};

// [错误]未知的命令：
inline constexpr language::Text kUnknownCommand = {"[错误]未知的命令：", "[Error] Unknown command: "};
// [错误] (a command, then kMissingTail and the argument's name)
inline constexpr language::Text kMissingHead = {"[错误]", "[Error] Missing argument of "};
//  缺少参数：
inline constexpr language::Text kMissingTail = {" 缺少参数：", ": "};
// 账号
inline constexpr language::Text kArgNumber = {"账号", "NUMBER"};
// 余额
inline constexpr language::Text kArgBalance = {"余额", "BALANCE"};
// 命令
inline constexpr language::Text kArgCommand = {"命令", "COMMAND"};
// 文件夹
inline constexpr language::Text kArgFolder = {"文件夹", "FOLDER"};
// 交易编号
inline constexpr language::Text kArgPosting = {"交易编号",
    "POSTING"};
// [错误]多余的参数：
inline constexpr language::Text kExtraArgument = {"[错误]多余的参数：", "[Error] Unexpected argument: "};
// [错误]该账户不存在： (the machine's words)
inline constexpr language::Text kNoSuchAccount = {"[错误]该账户不存在：", "[Error] This account does not exist: "};
// ：被搁置的转账记录（账户文件已改变，未重放，请核对）
inline constexpr language::Text kSetAsideIntent = {"：被搁置的转账记录（账户文件已改变，未重放，请核对）", ": a transfer record set aside (the account files have changed since; not replayed; please reconcile)"};
// ：被搁置的转账记录（记录已损坏，读不出完整的两笔改动，未重放，请核对）
inline constexpr language::Text kDamagedIntent = {"：被搁置的转账记录（记录已损坏，读不出完整的两笔改动，未重放，请核对）", ": a transfer record set aside (it is damaged: it does not read as a whole record of two changes; not replayed; please reconcile)"};
// ：无法使用（不是普通文件，或无法读写）
inline constexpr language::Text kUnusableFile = {"：无法使用（不是普通文件，或无法读写）", ": cannot be used (not a regular file, or cannot be read or written)"};
// ：银行锁被进程 
inline constexpr language::Text kLockHeldHead = {"：银行锁被进程 ", ": the bank lock has been held by process "};
//  占用超过 3 秒（切勿删除此文件）
inline constexpr language::Text kLockHeldTail = {" 占用超过 3 秒（切勿删除此文件）", " for more than 3 seconds (never delete this file)"};
// 密码行像加密形式，但不是完好的加密形式
inline constexpr language::Text kWhyBadStoredForm = {"密码行像加密形式，但不是完好的加密形式", "the password line looks like a stored form but is not a sound one"};
// ：密码错误次数记录没有对应的账户文件
inline constexpr language::Text kOrphanTries = {"：密码错误次数记录没有对应的账户文件", ": a count of wrong tries without its account file"};
// ：余额为负数
inline constexpr language::Text kNegativeBalance = {"：余额为负数", ": the balance is negative"};
// [错误]密码不能为空，未做任何修改。
inline constexpr language::Text kEmptyPassword = {"[错误]密码不能为空，未做任何修改。", "[Error] The password cannot be empty; nothing was changed."};

// ---- The help of each command, table headings, and the command-line refusals ----

//   help 命令         说明一个命令（也可写作：命令 --help、--help 命令）
//   --csv             与 list、history 同用：逗号分隔的值，供程序读取
// 银行：当前文件夹（或 -C 文件夹）中的账户文件；环境变量 ATM_BANK=postgresql://... 设置时为该数据库。
inline constexpr language::Text kUsageMore = {
    // Chinese
    "  help 命令         说明一个命令（也可写作：命令 --help、--help 命令）\n"
    "  --csv             与 list、history 同用：逗号分隔的值，供程序读取\n"
    "银行：当前文件夹（或 -C 文件夹）中的账户文件；环境变量 ATM_BANK=postgresql://... 设置时为该数据库。\n",
    // English
    "  help COMMAND         explain one command (also: COMMAND --help, --help COMMAND)\n"
    "  --csv                with list and history: comma-separated values for programs\n"
    "The bank: the account files of the current folder (or of -C FOLDER); the database ATM_BANK=postgresql://... names when it is set.\n"
};
// [错误]ATM_BANK 与 -C 不能同时使用：ATM_BANK 选择数据库银行，-C 选择文件夹银行
inline constexpr language::Text kBankAndFolder = {"[错误]ATM_BANK 与 -C 不能同时使用：" "ATM_BANK 选择数据库银行，-C 选择文件夹银行", "[Error] ATM_BANK and -C cannot be used together: ATM_BANK chooses a database bank, -C a folder bank"};
// [错误]账号不能以“-”开头（这是选项的写法）：
inline constexpr language::Text kNumberIsOption = {"[错误]账号不能以“-”开头（这是选项的写法）：", "[Error] An account number cannot begin with \"-\" (that is how options are written): "};
// [错误]新账号只能由数字组成：
inline constexpr language::Text kNumberNotDigits = {"[错误]新账号只能由数字组成：", "[Error] A new account number is digits only: "};
// 账号
inline constexpr language::Text kHeadNumber = {"账号", "number"};
// 余额
inline constexpr language::Text kHeadBalance = {"余额", "balance"};
// 密码
inline constexpr language::Text kHeadPassword = {"密码", "password"};
// 卡
inline constexpr language::Text kHeadCard = {"卡", "card"};
// 时间
inline constexpr language::Text kHeadTime = {"时间", "time"};
// 类型
inline constexpr language::Text kHeadKind = {"类型", "kind"};
// 金额
inline constexpr language::Text kHeadAmount = {"金额", "amount"};
// 对方账号
inline constexpr language::Text kHeadOther = {"对方账号", "other account"};
// 柜员机
inline constexpr language::Text kHeadMachine = {"柜员机", "machine"};
// 交易编号
inline constexpr language::Text kHeadPosting = {"交易编号", "posting"};
// 用法：atm_admin open 账号 余额
// 开立新账户：新密码输入两次（在终端上不回显，从管道读入时每次一行）。
// 账号只能由数字组成；余额必须是柜员机接受的金额（不为负数，最多六位有效数字）。
inline constexpr language::Text kHelpOpen = {
    // Chinese
    "用法：" "atm_admin open 账号 余额\n"
    "开立新账户：新密码输入两次（在终端上不回显，从管道读入时每次一行）。\n"
    "账号只能由数字组成；余额必须是柜员机接受的金额（不为负数，最多六位有效数字）。\n",
    // English
    "Usage: atm_admin open NUMBER BALANCE\n"
    "Opens a new account; its password is typed twice (blind at a terminal, one line each from a pipe).\n"
    "NUMBER is digits only; BALANCE is an amount the machine accepts (not negative, at most six significant digits).\n"
};
// 用法：atm_admin passwd 账号
// 为已有账户设置新密码，输入两次；余额不变，密码错误次数重新计算。
inline constexpr language::Text kHelpPasswd = {
    // Chinese
    "用法：" "atm_admin passwd 账号\n"
    "为已有账户设置新密码，输入两次；余额不变，密码错误次数重新计算。\n",
    // English
    "Usage: atm_admin passwd NUMBER\n"
    "Sets a new password, typed twice, for an existing account; the balance stays and the count of wrong tries starts afresh.\n"
};
// 用法：atm_admin list [--csv]
// 列出每个账户（账号、余额、密码是否加密、卡是否被没收），然后是银行的准确总余额。
// 在终端上带表头并对齐各列；--csv 输出 number,balance,password,kept 供程序读取（RFC 4180，金额准确，无总计行）。
inline constexpr language::Text kHelpList = {
    // Chinese
    "用法：" "atm_admin list [--csv]\n"
    "列出每个账户（账号、余额、密码是否加密、卡是否被没收），然后是银行的准确总余额。\n"
    "在终端上带表头并对齐各列；--csv 输出 number,balance,password,kept 供程序读取（RFC 4180，金额准确，无总计行）。\n",
    // English
    "Usage: atm_admin list [--csv]\n"
    "Lists every account (number, balance, stored or bare password, kept card), then the bank's exact total.\n"
    "At a terminal with a header and aligned columns; --csv writes number,balance,password,kept for programs (RFC 4180, exact amounts, no total line).\n"
};
// 用法：atm_admin check
// 检查银行中的每个问题并逐一说明，不做任何修改；发现问题时退出状态为 1。
inline constexpr language::Text kHelpCheck = {
    // Chinese
    "用法：" "atm_admin check\n"
    "检查银行中的每个问题并逐一说明，不做任何修改；发现问题时退出状态为 1。\n",
    // English
    "Usage: atm_admin check\n"
    "Names every problem in the bank and changes nothing; exit status 1 when there is one.\n"
};
// 用法：atm_admin upgrade
// 把每个明文密码换成加密形式，余额不变。
inline constexpr language::Text kHelpUpgrade = {
    // Chinese
    "用法：" "atm_admin upgrade\n"
    "把每个明文密码换成加密形式，余额不变。\n",
    // English
    "Usage: atm_admin upgrade\n"
    "Puts every bare password in stored form; balances stay.\n"
};
// 用法：atm_admin release 账号
// 解除被没收的卡。
inline constexpr language::Text kHelpRelease = {
    // Chinese
    "用法：" "atm_admin release 账号\n"
    "解除被没收的卡。\n",
    // English
    "Usage: atm_admin release NUMBER\n"
    "Gives a confiscated card back.\n"
};
// 用法：ATM_BANK=postgresql://... atm_admin init
// 在 ATM_BANK 指定的数据库中建立银行的表（可重复运行）。
inline constexpr language::Text kHelpInit = {
    // Chinese
    "用法：" "ATM_BANK=postgresql://... atm_admin init\n"
    "在 ATM_BANK 指定的数据库中建立银行的表（可重复运行）。\n",
    // English
    "Usage: ATM_BANK=postgresql://... atm_admin init\n"
    "Creates the bank's tables in the database ATM_BANK names (safe to repeat).\n"
};
// 用法：ATM_BANK=postgresql://... atm_admin import 文件夹
// 把该文件夹中的账户文件导入数据库，全部或全不。
inline constexpr language::Text kHelpImport = {
    // Chinese
    "用法：" "ATM_BANK=postgresql://... atm_admin import 文件夹\n"
    "把该文件夹中的账户文件导入数据库，全部或全不。\n",
    // English
    "Usage: ATM_BANK=postgresql://... atm_admin import FOLDER\n"
    "Moves the folder bank in FOLDER into the database, all or nothing.\n"
};
// 用法：ATM_BANK=postgresql://... atm_admin export 文件夹 [--retire]
// 把数据库中的银行写成该文件夹（不存在或为空）中的账户文件。文件夹标记为已迁入数据库，钱仍在数据库中。
// --retire：同时停用数据库：此后每台柜员机和每个 atm_admin 命令都拒绝它并指出该文件夹，文件夹不带标记，直接作为银行使用。
inline constexpr language::Text kHelpExport = {
    // Chinese
    "用法：" "ATM_BANK=postgresql://... atm_admin export 文件夹 [--retire]\n"
    "把数据库中的银行写成该文件夹（不存在或为空）中的账户文件。文件夹标记为已迁入数据库，钱仍在数据库中。\n"
    "--retire：同时停用数据库：此后每台柜员机和每个 atm_admin 命令都拒绝它并指出该文件夹，文件夹不带标记，直接作为银行使用。\n",
    // English
    "Usage: ATM_BANK=postgresql://... atm_admin export FOLDER [--retire]\n"
    "Writes the database's bank as a new folder bank in FOLDER (missing or empty), marked as moved into the\n"
    "database: the money stays there.\n"
    "--retire: retires the database instead, in the same step: every machine and atm_admin command refuses it\n"
    "from then on, naming FOLDER, and the folder carries no mark: it is the bank.\n"
};
// 用法：ATM_BANK=postgresql://... atm_admin resolve 交易编号
// 把 check 报告的一笔未确认交易（柜员机没有得到结果）记为已查看：核对 history 后运行，此后 check 和柜员机启动时不再报告它。
inline constexpr language::Text kHelpResolve = {
    // Chinese
    "用法：" "ATM_BANK=postgresql://... atm_admin resolve 交易编号\n"
    "把 check 报告的一笔未确认交易（柜员机没有得到结果）记为已查看：核对 history 后运行，此后 check 和柜员机启动时不再报告它。\n",
    // English
    "Usage: ATM_BANK=postgresql://... atm_admin resolve POSTING\n"
    "Marks a posting that check reports as unconfirmed (its machine never learned the outcome) as looked at: once you have checked it against history, check and the machines' start no longer report it.\n"};
// 用法：ATM_BANK=postgresql://... atm_admin history 账号 [--csv]
// 列出该账户的每笔交易：时间、类型、金额、对方账号、交易后余额、柜员机、交易编号。
// --csv 输出 time,kind,amount,other,balance,machine,posting 供程序读取（RFC 4180）。
inline constexpr language::Text kHelpHistory = {
    // Chinese
    "用法：" "ATM_BANK=postgresql://... atm_admin history 账号 [--csv]\n"
    "列出该账户的每笔交易：时间、类型、金额、对方账号、交易后余额、柜员机、交易编号。\n"
    "--csv 输出 time,kind,amount,other,balance,machine,posting 供程序读取（RFC 4180）。\n",
    // English
    "Usage: ATM_BANK=postgresql://... atm_admin history NUMBER [--csv]\n"
    "Lists every posting on the account: time, kind, amount, other account, balance after it, machine, posting id.\n"
    "--csv writes time,kind,amount,other,balance,machine,posting for programs (RFC 4180).\n"
};
// 用法：atm_admin help [命令]
// 不带命令时显示用法；带命令时说明该命令。也可写作：atm_admin --help 命令、atm_admin 命令 --help。
// “--”之后的词都不是选项（atm_admin -- list 运行 list）。
inline constexpr language::Text kHelpHelp = {
    // Chinese
    "用法：" "atm_admin help [命令]\n"
    "不带命令时显示用法；带命令时说明该命令。也可写作：atm_admin --help 命令、atm_admin 命令 --help。\n"
    "“--”之后的词都不是选项（atm_admin -- list 运行 list）。\n",
    // English
    "Usage: atm_admin help [COMMAND]\n"
    "Without COMMAND, shows the usage; with it, explains that command. Also: atm_admin --help COMMAND, atm_admin COMMAND --help.\n"
    "No word after \"--\" is taken as a switch (atm_admin -- list runs list).\n"
};
// [错误]该账户的文件无法如实保存它，未导出任何账户：
inline constexpr language::Text kExportUnfit = {"[错误]该账户的文件无法如实保存它，未导出任何账户：",
    "[Error] This account's file could not hold it as it is; no account exported: "};

// ：这个文件夹的银行已迁入数据库……
inline constexpr language::Text kMovedBank = {"：这个文件夹的银行已迁入数据库，机器不再使用它，请让 ATM_BANK 指向：",
    ": the bank of this folder has moved into a database and the machines no longer use it; set ATM_BANK to: "};
// ：未完成的导出（这个文件夹不是完整的银行：删除它，重新导出；若导出用了 --retire，先在数据库中执行 DELETE FROM atm_retired 收回停用）
inline constexpr language::Text kUnfinishedExport = {"：未完成的导出（这个文件夹不是完整的银行：删除它，重新导出；"
    "若导出用了 --retire，先在数据库中执行 DELETE FROM atm_retired 收回停用）",
    ": an unfinished export (this folder is not a whole bank: remove it and export again; if the export used --retire, "
    "first take the retirement back with DELETE FROM atm_retired in the database)"};

// [错误]没收记录不是普通文件，无法解除，请先查看并手动删除：
inline constexpr language::Text kKeptNotFile = {"[错误]没收记录不是普通文件，无法解除，请先查看并手动删除：",
    "[Error] The confiscation mark is not a regular file, so it cannot be removed; look at it and remove it by hand: "};

// ：密码核对被进程 
inline constexpr language::Text kTryHeldHead = {"：密码核对被进程 ", ": a password check has been held by process "};

}  // namespace adminText
