// The catalogue's table. The Chinese texts are GBK bytes written as escapes,
// each with its Chinese text beside it; each row also holds its English text.
#include "catalogue.h"

#include "language.h"
#include "pause.h"
#include "platform.h"

namespace {

// One row per message: its text, its byte count (checked when compiling) and
// what show does with it. The banner (101) and the menu (104) are drawn by
// the dialogue's printer, which also follows 304 by the choice prompt.
enum Flags : unsigned {
    kPrompt = 1,     // no line end: the answer is typed right after it
    kAmount = 2,     // the amount (or text) passed is written after it
    kPause = 4,      // a pause after it
    kToStderr = 8,   // a fatal text, on standard error
};

// `text` is the Chinese (GBK) text that `bytes` counts; `english` is the
// same message in English (ASCII), shown when the locale's language is
// English, with the same flags.
struct Entry {
    int code;
    const char* text;
    std::size_t bytes;
    unsigned flags;
    const char* english = nullptr;
};

constexpr Entry kCatalogue[] = {
    // 请输入您的账号：
    {msg::kAccountPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xc4\xfa\xb5\xc4\xd5\xcb\xba\xc5\xa3\xba", 20, kPrompt,
     "    Please enter your account number: "},
    // 请输入您当前帐户的密码：
    {msg::kPasswordPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xc4\xfa\xb5\xb1\xc7\xb0\xd5\xca\xbb\xa7\xb5\xc4\xc3\xdc\xc2\xeb\xa3\xba", 28, kPrompt,
     "    Please enter your password: "},
    // 请输入操作数字编号：
    {msg::kChoicePrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xb2\xd9\xd7\xf7\xca\xfd\xd7\xd6\xb1\xe0\xba\xc5\xa3\xba", 24, kPrompt,
     "    Please enter the number of a service: "},
    // 请输入要存入的金额：
    {msg::kDepositPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xb4\xe6\xc8\xeb\xb5\xc4\xbd\xf0\xb6\xee\xa3\xba", 24, kPrompt,
     "    Please enter the amount to deposit: "},
    // 已成功存入：
    {msg::kDeposited, "    \xd2\xd1\xb3\xc9\xb9\xa6\xb4\xe6\xc8\xeb\xa3\xba", 16, kAmount,
     "    Deposited: "},
    // 当前帐户的余额为：
    {msg::kBalance, "    \xb5\xb1\xc7\xb0\xd5\xca\xbb\xa7\xb5\xc4\xd3\xe0\xb6\xee\xce\xaa\xa3\xba", 22, kAmount|kPause,
     "    Your balance is: "},
    // 请输入要取出的金额：
    {msg::kWithdrawPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xc8\xa1\xb3\xf6\xb5\xc4\xbd\xf0\xb6\xee\xa3\xba", 24, kPrompt,
     "    Please enter the amount to withdraw: "},
    // 已成功取出：
    {msg::kWithdrawn, "    \xd2\xd1\xb3\xc9\xb9\xa6\xc8\xa1\xb3\xf6\xa3\xba", 16, kAmount,
     "    Withdrawn: "},
    // 请输入您的新密码：
    {msg::kNewPasswordPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xc4\xfa\xb5\xc4\xd0\xc2\xc3\xdc\xc2\xeb\xa3\xba", 22, kPrompt,
     "    Please enter your new password: "},
    // 请再次输入您的新密码：
    {msg::kRepeatPasswordPrompt, "    \xc7\xeb\xd4\xd9\xb4\xce\xca\xe4\xc8\xeb\xc4\xfa\xb5\xc4\xd0\xc2\xc3\xdc\xc2\xeb\xa3\xba", 26, kPrompt,
     "    Please enter your new password again: "},
    // 密码修改成功，请记住您的新密码。
    {msg::kPasswordChanged, "    \xc3\xdc\xc2\xeb\xd0\xde\xb8\xc4\xb3\xc9\xb9\xa6\xa3\xac\xc7\xeb\xbc\xc7\xd7\xa1\xc4\xfa\xb5\xc4\xd0\xc2\xc3\xdc\xc2\xeb\xa1\xa3", 36, kPause,
     "    Your password has been changed. Please remember your new password."},
    // 请输入目标账号：
    {msg::kTargetPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xc4\xbf\xb1\xea\xd5\xcb\xba\xc5\xa3\xba", 20, kPrompt,
     "    Please enter the account number to transfer to: "},
    // 请输入要转账的金额：
    {msg::kTransferPrompt, "    \xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xd7\xaa\xd5\xcb\xb5\xc4\xbd\xf0\xb6\xee\xa3\xba", 24, kPrompt,
     "    Please enter the amount to transfer: "},
    // 转账成功！
    {msg::kTransferred, "    \xd7\xaa\xd5\xcb\xb3\xc9\xb9\xa6\xa3\xa1", 14, 0,
     "    Transfer complete."},
    // 卡已弹出，请收好你的卡。
    {msg::kEjected, "    \xbf\xa8\xd2\xd1\xb5\xaf\xb3\xf6\xa3\xac\xc7\xeb\xca\xd5\xba\xc3\xc4\xe3\xb5\xc4\xbf\xa8\xa1\xa3", 28, kPause,
     "    Your card has been returned. Please take your card."},
    // 银行系统繁忙，请稍候……
    {msg::kBankBusy, "    \xd2\xf8\xd0\xd0\xcf\xb5\xcd\xb3\xb7\xb1\xc3\xa6\xa3\xac\xc7\xeb\xc9\xd4\xba\xf2\xa1\xad\xa1\xad", 28, 0,
     "    The bank is busy, please wait..."},
    // [调试]可使用账号有三个，分别为：158100、901120、123456
    {msg::kHintAccounts, "    [\xb5\xf7\xca\xd4]\xbf\xc9\xca\xb9\xd3\xc3\xd5\xcb\xba\xc5\xd3\xd0\xc8\xfd\xb8\xf6\xa3\xac\xb7\xd6\xb1\xf0\xce\xaa\xa3\xba"
          "158100\xa1\xa2"
          "901120\xa1\xa2"
          "123456", 58, 0,
     "    [Debug] Three accounts can be used: 158100, 901120, 123456"},
    // [调试]直接输入要存入的金额，最多六位有效数字
    {msg::kHintDeposit, "    [\xb5\xf7\xca\xd4]\xd6\xb1\xbd\xd3\xca\xe4\xc8\xeb\xd2\xaa\xb4\xe6\xc8\xeb\xb5\xc4\xbd\xf0\xb6\xee\xa3\xac\xd7\xee\xb6\xe0\xc1\xf9\xce\xbb\xd3\xd0\xd0\xa7\xca\xfd\xd7\xd6", 48, 0,
     "    [Debug] Type the amount to deposit, with at most six significant digits"},
    // [调试]每笔交易完成时账户数据立即保存到文件里面
    {msg::kHintMenu, "    [\xb5\xf7\xca\xd4]\xc3\xbf\xb1\xca\xbd\xbb\xd2\xd7\xcd\xea\xb3\xc9\xca\xb1\xd5\xcb\xbb\xa7\xca\xfd\xbe\xdd\xc1\xa2\xbc\xb4\xb1\xa3\xb4\xe6\xb5\xbd\xce\xc4\xbc\xfe\xc0\xef\xc3\xe6", 50, 0,
     "    [Debug] Each transaction is saved to the account file as it completes"},
    // [调试]直接输入要取出的金额（浮点型），余额不足会有错误提示
    {msg::kHintWithdraw, "    [\xb5\xf7\xca\xd4]\xd6\xb1\xbd\xd3\xca\xe4\xc8\xeb\xd2\xaa\xc8\xa1\xb3\xf6\xb5\xc4\xbd\xf0\xb6\xee\xa3\xa8\xb8\xa1\xb5\xe3\xd0\xcd\xa3\xa9\xa3\xac\xd3\xe0\xb6\xee\xb2\xbb\xd7\xe3\xbb\xe1\xd3\xd0\xb4\xed\xce\xf3\xcc\xe1\xca\xbe", 62, 0,
     "    [Debug] Type the amount to withdraw; a short balance is reported as an error"},
    // [错误]该账户不存在，请重新输入！
    {msg::kNoAccount, "    [\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xbb\xa7\xb2\xbb\xb4\xe6\xd4\xda\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 36, 0,
     "    [Error] This account does not exist. Please try again!"},
    // [错误]密码输入有误，请重新输入！
    {msg::kWrongPassword, "    [\xb4\xed\xce\xf3]\xc3\xdc\xc2\xeb\xca\xe4\xc8\xeb\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 36, 0,
     "    [Error] Wrong password. Please try again!"},
    // [错误]对不起，输入密码错误3次，你的卡已经被没收! (ends in ASCII "!" and a space)
    {msg::kConfiscated, "    [\xb4\xed\xce\xf3]\xb6\xd4\xb2\xbb\xc6\xf0\xa3\xac\xca\xe4\xc8\xeb\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3"
          "3\xb4\xce\xa3\xac\xc4\xe3\xb5\xc4\xbf\xa8\xd2\xd1\xbe\xad\xb1\xbb\xc3\xbb\xca\xd5! ", 53, kPause,
     "    [Error] Sorry, the password was wrong 3 times. Your card has been confiscated! "},
    // [错误]请输入正确的操作序号!
    {msg::kBadChoice, "    [\xb4\xed\xce\xf3]\xc7\xeb\xca\xe4\xc8\xeb\xd5\xfd\xc8\xb7\xb5\xc4\xb2\xd9\xd7\xf7\xd0\xf2\xba\xc5!", 31, 0,
     "    [Error] Please enter a valid service number!"},
    // [错误]余额不足，请重新输入！
    {msg::kShortBalance, "    [\xb4\xed\xce\xf3]\xd3\xe0\xb6\xee\xb2\xbb\xd7\xe3\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 32, 0,
     "    [Error] Insufficient balance. Please try again!"},
    // [错误]两次输入的密码不一致，请重新输入！
    {msg::kPasswordsDiffer, "    [\xb4\xed\xce\xf3]\xc1\xbd\xb4\xce\xca\xe4\xc8\xeb\xb5\xc4\xc3\xdc\xc2\xeb\xb2\xbb\xd2\xbb\xd6\xc2\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 44, 0,
     "    [Error] The two passwords differ. Please try again!"},
    // [错误]请输入正确的金额！
    {msg::kAmountUnreadable, "    [\xb4\xed\xce\xf3]\xc7\xeb\xca\xe4\xc8\xeb\xd5\xfd\xc8\xb7\xb5\xc4\xbd\xf0\xb6\xee\xa3\xa1", 28, 0,
     "    [Error] Please enter a valid amount!"},
    // [错误]金额不能为负数，请重新输入！
    {msg::kAmountNegative, "    [\xb4\xed\xce\xf3]\xbd\xf0\xb6\xee\xb2\xbb\xc4\xdc\xce\xaa\xb8\xba\xca\xfd\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 38, 0,
     "    [Error] The amount cannot be negative. Please try again!"},
    // [错误]金额过大，账户无法记录，请重新输入！
    {msg::kAmountTooLarge, "    [\xb4\xed\xce\xf3]\xbd\xf0\xb6\xee\xb9\xfd\xb4\xf3\xa3\xac\xd5\xcb\xbb\xa7\xce\xde\xb7\xa8\xbc\xc7\xc2\xbc\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 46, 0,
     "    [Error] The amount is too large for the account. Please try again!"},
    // [错误]账户只能精确记录六位有效数字，请重新输入！
    {msg::kAmountTooPrecise, "    [\xb4\xed\xce\xf3]\xd5\xcb\xbb\xa7\xd6\xbb\xc4\xdc\xbe\xab\xc8\xb7\xbc\xc7\xc2\xbc\xc1\xf9\xce\xbb\xd3\xd0\xd0\xa7\xca\xfd\xd7\xd6\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 52, 0,
     "    [Error] The account keeps at most six significant digits. Please try again!"},
    // [错误]该卡已被没收，请联系银行！
    {msg::kCardKept, "    [\xb4\xed\xce\xf3]\xb8\xc3\xbf\xa8\xd2\xd1\xb1\xbb\xc3\xbb\xca\xd5\xa3\xac\xc7\xeb\xc1\xaa\xcf\xb5\xd2\xf8\xd0\xd0\xa3\xa1", 36, 0,
     "    [Error] This card has been confiscated. Please contact the bank!"},
    // [错误]不能转账到自己的账户，请重新输入！
    {msg::kOwnAccount, "    [\xb4\xed\xce\xf3]\xb2\xbb\xc4\xdc\xd7\xaa\xd5\xcb\xb5\xbd\xd7\xd4\xbc\xba\xb5\xc4\xd5\xcb\xbb\xa7\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 44, 0,
     "    [Error] You cannot transfer to your own account. Please try again!"},
    // 打开输入文件错误!
    {msg::kInputFileError, "\xb4\xf2\xbf\xaa\xca\xe4\xc8\xeb\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!", 17, kToStderr,
     "Error opening input file!"},
    // 打开输出文件错误!
    {msg::kOutputFileError, "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!", 17, kToStderr,
     "Error opening output file!"},
    // 银行文件无法使用：
    {msg::kBankFileError, "\xd2\xf8\xd0\xd0\xce\xc4\xbc\xfe\xce\xde\xb7\xa8\xca\xb9\xd3\xc3\xa3\xba", 18, kToStderr|kAmount,
     "A bank file cannot be used: "},
    // 屏幕无法显示，机器停止！
    {msg::kScreenError, "\xc6\xc1\xc4\xbb\xce\xde\xb7\xa8\xcf\xd4\xca\xbe\xa3\xac\xbb\xfa\xc6\xf7\xcd\xa3\xd6\xb9\xa3\xa1", 24, kToStderr,
     "The screen cannot be shown: the machine stops!"},
    // 按任意键退出……
    {msg::kPressKeyToExit, "\xb0\xb4\xc8\xce\xd2\xe2\xbc\xfc\xcd\xcb\xb3\xf6\xa1\xad\xa1\xad", 16, kToStderr,
     "Press any key to exit..."},
    // 这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它：
    {msg::kBankMoved, "\xd5\xe2\xb8\xf6\xce\xc4\xbc\xfe\xbc\xd0\xb5\xc4\xd2\xf8\xd0\xd0\xd2\xd1\xc7\xa8\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2\xa3\xac\xc7\xeb\xc8\xc3 ATM_BANK \xd6\xb8\xcf\xf2\xcb\xfc\xa3\xba", 52, kToStderr|kAmount,
     "The bank of this folder has moved into a database; set ATM_BANK to it: "},
    // [错误]金额过小，账户无法记录，请重新输入！
    {msg::kAmountTooSmall, "    [\xb4\xed\xce\xf3]\xbd\xf0\xb6\xee\xb9\xfd\xd0\xa1\xa3\xac\xd5\xcb\xbb\xa7\xce\xde\xb7\xa8\xbc\xc7\xc2\xbc\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 46, 0,
     "    [Error] The amount is too small for the account to record. Please try again!"},
    // [错误]新密码不能为空，请重新输入！
    {msg::kPasswordEmpty, "    [\xb4\xed\xce\xf3]\xd0\xc2\xc3\xdc\xc2\xeb\xb2\xbb\xc4\xdc\xce\xaa\xbf\xd5\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb\xa3\xa1", 38, 0,
     "    [Error] The new password cannot be empty. Please try again!"},
};

constexpr std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

constexpr bool everyByteCountHolds() {
    for (const Entry& e : kCatalogue) {
        if (length(e.text) != e.bytes) return false;
    }
    return true;
}
static_assert(everyByteCountHolds(), "a catalogue text differs from its byte count");

constexpr bool everyTextInBothLanguages() {
    for (const Entry& e : kCatalogue) {
        if (e.english == nullptr) return false;
    }
    return true;
}
static_assert(everyTextInBothLanguages(), "a catalogue text has no English");

constexpr bool everyCodeOnce() {
    for (const Entry& a : kCatalogue) {
        int seen = 0;
        for (const Entry& b : kCatalogue) seen += a.code == b.code;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(everyCodeOnce(), "two catalogue texts share a code");

const Entry* find(int code) {
    for (const Entry& e : kCatalogue) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

// The entry's text in the language of the screens.
const char* textOf(const Entry& entry) { return language::english() ? entry.english : entry.text; }

}  // namespace

namespace catalogue {

const char* text(int code) {
    const Entry* entry = find(code);
    return entry == nullptr ? nullptr : textOf(*entry);
}

void show(int code, const std::string& extra, int pauseMs) {
    const Entry* entry = find(code);
    if (entry == nullptr) return;
    std::string line = textOf(*entry);
    if (entry->flags & kAmount) line += extra;
    if (!(entry->flags & kPrompt)) line += "\n";
    if (entry->flags & kToStderr) {
        platform::writeError(line);
        return;
    }
    platform::writeOut(line);
    if (entry->flags & kPause) consolePause(pauseMs);
}

}  // namespace catalogue
