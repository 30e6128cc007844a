// The texts the programs show, in UTF-8, that the tests look for, and the
// look for one.
#pragma once

#include <string>

namespace screenText {
// Moves the cursor to the top left, then erases the whole screen. This is the clear for a
// terminal; other output gets a form feed.
const std::string kClear = "\x1b[H\x1b[2J";
const std::string kBannerTitle = "欢迎使用岚柯银行ATM";
// The prompts end without "\n", as the program prints them; adding one would make the search miss.
const std::string kAccountPrompt = "    请输入您的账号：";
const std::string kPasswordPrompt = "    请输入您当前帐户的密码：";
const std::string kMenuHeading = "    尊敬的客户您好，本机提供以下功能： ";
// Printed after the menu and again after a wrong choice, so finding it does not tell the two
// apart; kMenuHeading and kBadChoice do.
const std::string kChoicePrompt = "    请输入操作数字编号：";
const std::string kDepositPrompt = "    请输入要存入的金额：";
// Stops where the amount begins, so it matches whatever the amount is. A test that cares about the
// amount has to append it.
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
// The space between the exclamation mark and the line end belongs to the printed text; without it
// the search fails.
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
const std::string kBusy = "    银行系统繁忙，请稍候……";
// atm_admin's.
const std::string kUnresolved = "交易结果未得到柜员机的确认：";
// Starts at the colon, so what stands before it in the output is not part of the match.
const std::string kNoSyncStandby = "：没有同步备用服务器，这台主机一旦损坏，已确认的交易可能随之丢失\n";
// The two literals join into one text, which stops at "host=" and leaves the value behind it out
// of the match.
const std::string kRetired = "这个数据库的银行已导出到下面的文件夹并停用，请让 ATM_BANK 为空，在该文件夹中使用它"
                             "（若该文件夹的导出未完成，在数据库中执行 DELETE FROM atm_retired 收回停用）：host=";
}  // namespace screenText

// Whether `text` holds `part` anywhere.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
