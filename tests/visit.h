// Whole customer visits against the built programs in a pseudo-terminal,
// with a UTF-8 console so that the expected texts read as they are shown.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder.h"
#include "terminal.h"

namespace screenText {
const std::string kClear = "\x1b[H\x1b[2J";
const std::string kBannerTitle = "欢迎使用岚柯银行ATM";
const std::string kAccountPrompt = "    请输入您的账号：";
const std::string kPasswordPrompt = "    请输入您当前帐户的密码：";
const std::string kMenuHeading = "    尊敬的客户您好，本机提供以下功能： ";
const std::string kChoicePrompt = "    请输入操作数字编号：";
const std::string kDepositPrompt = "    请输入要存入的金额：";
const std::string kDeposited = "    已成功存入：";
const std::string kBalance = "    当前帐户的余额为：";
const std::string kWithdrawPrompt = "    请输入要取出的金额：";
const std::string kWithdrawn = "    已成功取出：";
const std::string kNewPasswordPrompt = "    请输入您的新密码：";
const std::string kRepeatPasswordPrompt = "    请再次输入您的新密码：";
const std::string kPasswordChanged = "    密码修改成功，请记住您的新密码。\n";
const std::string kTargetPrompt = "    请输入目标账号：";
const std::string kTransferPrompt = "    请输入要转账的金额：";
const std::string kTransferred = "    转账成功！\n";
const std::string kEjected = "    卡已弹出，请收好你的卡。\n";
const std::string kHintAccounts = "    [调试]可使用账号有三个，分别为：158100、901120、123456\n";
const std::string kHintDeposit = "    [调试]直接输入要存入的金额，最多六位有效数字\n";
const std::string kHintMenu = "    [调试]每笔交易完成时账户数据立即保存到文件里面\n";
const std::string kHintWithdraw = "    [调试]直接输入要取出的金额（浮点型），余额不足会有错误提示\n";
const std::string kNoAccount = "    [错误]该账户不存在，请重新输入！\n";
const std::string kWrongPassword = "    [错误]密码输入有误，请重新输入！\n";
const std::string kConfiscated = "    [错误]对不起，输入密码错误3次，你的卡已经被没收! \n";
const std::string kBadChoice = "    [错误]请输入正确的操作序号!\n";
const std::string kShortBalance = "    [错误]余额不足，请重新输入！\n";
const std::string kPasswordsDiffer = "    [错误]两次输入的密码不一致，请重新输入！\n";
const std::string kBadAmount = "    [错误]请输入正确的金额！\n";
const std::string kNegativeAmount = "    [错误]金额不能为负数，请重新输入！\n";
const std::string kAmountTooLarge = "    [错误]金额过大，账户无法记录，请重新输入！\n";
const std::string kAmountTooPrecise = "    [错误]账户只能精确记录六位有效数字，请重新输入！\n";
const std::string kCardKept = "    [错误]该卡已被没收，请联系银行！\n";
const std::string kOwnAccount = "    [错误]不能转账到自己的账户，请重新输入！\n";
const std::string kAmountTooSmall = "    [错误]金额过小，账户无法记录，请重新输入！\n";
const std::string kPasswordEmpty = "    [错误]新密码不能为空，请重新输入！\n";
}  // namespace screenText

// Each test has a scratch folder of accounts: 123456 (password 1234, 100),
// 901120 (password 8888, 50) and 158100 (password abc, 0).
class Visit : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts a program in the folder on a terminal whose locale is `locale`.
    void start(const std::string& program, const std::string& locale = "C.UTF-8");

    // Waits for `text` after what was matched before; on a miss, records a
    // failure with the screen, and every later wait fails at once.
    bool see(const std::string& text);
    // Types a line and Enter, once the program is ready for it.
    void enter(const std::string& line) { run_->type(line + "\r"); }
    // Types a password and Enter once the program reads single keys.
    void typePassword(const std::string& keys);
    // Each try at the password prompt is refused with 302.
    void refusedPasswords(const std::vector<std::string>& tries);
    // From the account prompt to the password entry reading single keys.
    bool atPasswordKeys(const std::string& number);
    // From the account prompt to the menu's choice prompt.
    void login(const std::string& number, const std::string& password);
    // Card return from the menu, up to the ejection message.
    void returnCard();

    std::string balanceIn(const std::string& number);
    // The file of `number` holds exactly these three CR LF lines, and the
    // folder holds the three account files and nothing else.
    void expectAccountFile(const std::string& number, const std::string& passwordLine, const std::string& balance);
    std::string rest() { return run_->rest(); }
    // The folder's listing without the count of wrong password tries and the
    // slot file of tries in flight, which a machine killed in the middle of a
    // login may leave (by design).
    std::string listingBesidesTries() const;
    TerminalRun& terminal() { return *run_; }

    ScratchFolder folder_;
    std::unique_ptr<TerminalRun> run_;
    bool failed_ = false;
};

// Polls `holds` every 10 ms for up to five seconds.
bool within5s(const std::function<bool()>& holds);
// A line of /proc/<pid>/<entry>, or "" when there is none.
std::string procEntry(pid_t pid, const char* entry);
// The state letter of a process ('T' when stopped).
char processState(pid_t pid);
// Whether process `pid` waits for a file lock (its wait channel says so).
bool waitsForALock(pid_t pid);
// How many reads process `pid` has made so far (of any file), or -1.
long readCalls(pid_t pid);
