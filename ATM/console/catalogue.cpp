// The catalogue's table: each row holds its Chinese text and its English
// text, both UTF-8, as every text is held inside.
#include "catalogue.h"

#include "language.h"
#include "pause.h"
#include "platform.h"

namespace {

// One row per message: its text, its width in columns (checked when
// compiling; the byte count of its GBK form) and
// what show does with it. The banner (101) and the menu (104) are drawn by
// the dialogue's printer, which also follows 304 by the choice prompt.
enum Flags : unsigned {
    kPrompt = 1,     // no line end: the answer is typed right after it
    kAmount = 2,     // the amount (or text) passed is written after it
    kPause = 4,      // a pause after it
    kToStderr = 8,   // a fatal text, on standard error
};

// `text` is the Chinese text whose columns `columns` counts; `english` is the
// same message in English, shown when the locale's language is English,
// with the same flags.
struct Entry {
    int code;
    const char* text;
    std::size_t columns;
    unsigned flags;
    const char* english = nullptr;
};

constexpr Entry kCatalogue[] = {
    {msg::kAccountPrompt, "    请输入您的账号：", 20, kPrompt,
     "    Please enter your account number: "},
    {msg::kPasswordPrompt, "    请输入您当前帐户的密码：", 28, kPrompt,
     "    Please enter your password: "},
    {msg::kChoicePrompt, "    请输入操作数字编号：", 24, kPrompt,
     "    Please enter the number of a service: "},
    {msg::kDepositPrompt, "    请输入要存入的金额：", 24, kPrompt,
     "    Please enter the amount to deposit: "},
    {msg::kDeposited, "    已成功存入：", 16, kAmount,
     "    Deposited: "},
    {msg::kBalance, "    当前帐户的余额为：", 22, kAmount|kPause,
     "    Your balance is: "},
    {msg::kWithdrawPrompt, "    请输入要取出的金额：", 24, kPrompt,
     "    Please enter the amount to withdraw: "},
    {msg::kWithdrawn, "    已成功取出：", 16, kAmount,
     "    Withdrawn: "},
    {msg::kNewPasswordPrompt, "    请输入您的新密码：", 22, kPrompt,
     "    Please enter your new password: "},
    {msg::kRepeatPasswordPrompt, "    请再次输入您的新密码：", 26, kPrompt,
     "    Please enter your new password again: "},
    {msg::kPasswordChanged, "    密码修改成功，请记住您的新密码。", 36, kPause,
     "    Your password has been changed. Please remember your new password."},
    {msg::kTargetPrompt, "    请输入目标账号：", 20, kPrompt,
     "    Please enter the account number to transfer to: "},
    {msg::kTransferPrompt, "    请输入要转账的金额：", 24, kPrompt,
     "    Please enter the amount to transfer: "},
    {msg::kTransferred, "    转账成功！", 14, 0,
     "    Transfer complete."},
    {msg::kEjected, "    卡已弹出，请收好你的卡。", 28, kPause,
     "    Your card has been returned. Please take your card."},
    {msg::kBankBusy, "    银行系统繁忙，请稍候……", 28, 0,
     "    The bank is busy, please wait..."},
    {msg::kHintAccounts, "    [调试]可使用账号有三个，分别为：158100、901120、123456", 58, 0,
     "    [Debug] Three accounts can be used: 158100, 901120, 123456"},
    {msg::kHintDeposit, "    [调试]直接输入要存入的金额，最多六位有效数字", 48, 0,
     "    [Debug] Type the amount to deposit, with at most six significant digits"},
    {msg::kHintMenu, "    [调试]每笔交易完成时账户数据立即保存到文件里面", 50, 0,
     "    [Debug] Each transaction is saved to the account file as it completes"},
    {msg::kHintWithdraw, "    [调试]直接输入要取出的金额（浮点型），余额不足会有错误提示", 62, 0,
     "    [Debug] Type the amount to withdraw; a short balance is reported as an error"},
    {msg::kNoAccount, "    [错误]该账户不存在，请重新输入！", 36, 0,
     "    [Error] This account does not exist. Please try again!"},
    {msg::kWrongPassword, "    [错误]密码输入有误，请重新输入！", 36, 0,
     "    [Error] Wrong password. Please try again!"},
    // Ends in an ASCII "!" and a space.
    {msg::kConfiscated, "    [错误]对不起，输入密码错误3次，你的卡已经被没收! ", 53, kPause,
     "    [Error] Sorry, the password was wrong 3 times. Your card has been confiscated! "},
    {msg::kBadChoice, "    [错误]请输入正确的操作序号!", 31, 0,
     "    [Error] Please enter a valid service number!"},
    {msg::kShortBalance, "    [错误]余额不足，请重新输入！", 32, 0,
     "    [Error] Insufficient balance. Please try again!"},
    {msg::kPasswordsDiffer, "    [错误]两次输入的密码不一致，请重新输入！", 44, 0,
     "    [Error] The two passwords differ. Please try again!"},
    {msg::kAmountUnreadable, "    [错误]请输入正确的金额！", 28, 0,
     "    [Error] Please enter a valid amount!"},
    {msg::kAmountNegative, "    [错误]金额不能为负数，请重新输入！", 38, 0,
     "    [Error] The amount cannot be negative. Please try again!"},
    {msg::kAmountTooLarge, "    [错误]金额过大，账户无法记录，请重新输入！", 46, 0,
     "    [Error] The amount is too large for the account. Please try again!"},
    {msg::kAmountTooPrecise, "    [错误]账户只能精确记录六位有效数字，请重新输入！", 52, 0,
     "    [Error] The account keeps at most six significant digits. Please try again!"},
    {msg::kCardKept, "    [错误]该卡已被没收，请联系银行！", 36, 0,
     "    [Error] This card has been confiscated. Please contact the bank!"},
    {msg::kOwnAccount, "    [错误]不能转账到自己的账户，请重新输入！", 44, 0,
     "    [Error] You cannot transfer to your own account. Please try again!"},
    {msg::kInputFileError, "打开输入文件错误!", 17, kToStderr,
     "Error opening input file!"},
    {msg::kOutputFileError, "打开输出文件错误!", 17, kToStderr,
     "Error opening output file!"},
    {msg::kBankFileError, "银行文件无法使用：", 18, kToStderr|kAmount,
     "A bank file cannot be used: "},
    {msg::kScreenError, "屏幕无法显示，机器停止！", 24, kToStderr,
     "The screen cannot be shown: the machine stops!"},
    {msg::kPressKeyToExit, "按任意键退出……", 16, kToStderr,
     "Press any key to exit..."},
    {msg::kBankMoved, "这个文件夹的银行已迁入数据库，请让 ATM_BANK 指向它：", 52, kToStderr|kAmount,
     "The bank of this folder has moved into a database; set ATM_BANK to it: "},
    {msg::kAmountTooSmall, "    [错误]金额过小，账户无法记录，请重新输入！", 46, 0,
     "    [Error] The amount is too small for the account to record. Please try again!"},
    {msg::kPasswordEmpty, "    [错误]新密码不能为空，请重新输入！", 38, 0,
     "    [Error] The new password cannot be empty. Please try again!"},
};

constexpr bool everyWidthHolds() {
    for (const Entry& e : kCatalogue) {
        if (language::columns(e.text) != e.columns) return false;
    }
    return true;
}
static_assert(everyWidthHolds(), "a catalogue text differs from its width");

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
