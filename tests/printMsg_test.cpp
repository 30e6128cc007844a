// The printer: every catalogue text byte for byte in GBK, the layouts of the
// banner and the menu, line ends, pauses and amounts.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fakePause.h"
#include "gbk.h"
#include "function.h"
#include "printerFixture.h"

namespace {

// The lines of a printed text, without their ends.
std::vector<std::string> linesOf(const std::string& text) {
    // getline drops each "\n" but keeps empty lines, and a final line end adds no extra entry:
    // "a\n\n" gives "a" and "". The layout tests index into the result, so empty lines count.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What one message code must print. Codes 101, 104 and 304 have no row because they print several
// lines and have tests of their own below.
struct CatalogueRow {
    int code;
    const char* text;  // UTF-8 here; the printer holds GBK
    // GBK bytes without the line end: one for an ASCII character, two for a Chinese letter or
    // full-width mark. Code 102 has 4 spaces and 8 wide characters, so 4 + 16 = 20.
    std::size_t bytes;
    bool lineEnd;
    bool pause;
};

const CatalogueRow kRows[] = {
    {102, "    请输入您的账号：", 20, false, false},
    {103, "    请输入您当前帐户的密码：", 28, false, false},
    {105, "    请输入操作数字编号：", 24, false, false},
    {106, "    请输入要存入的金额：", 24, false, false},
    {107, "    已成功存入：", 16, true, false},
    {108, "    当前帐户的余额为：", 22, true, true},
    {109, "    请输入要取出的金额：", 24, false, false},
    {110, "    已成功取出：", 16, true, false},
    {111, "    请输入您的新密码：", 22, false, false},
    {112, "    请再次输入您的新密码：", 26, false, false},
    {113, "    密码修改成功，请记住您的新密码。", 36, true, true},
    {114, "    请输入目标账号：", 20, false, false},
    {115, "    请输入要转账的金额：", 24, false, false},
    {116, "    转账成功！", 14, true, false},
    {117, "    卡已弹出，请收好你的卡。", 28, true, true},
    {201, "    [调试]可使用账号有三个，分别为：158100、901120、123456", 58, true, false},
    {203, "    [调试]直接输入要存入的金额，最多六位有效数字", 48, true, false},
    {204, "    [调试]每笔交易完成时账户数据立即保存到文件里面", 50, true, false},
    {205, "    [调试]直接输入要取出的金额（浮点型），余额不足会有错误提示", 62, true, false},
    {301, "    [错误]该账户不存在，请重新输入！", 36, true, false},
    {302, "    [错误]密码输入有误，请重新输入！", 36, true, false},
    {303, "    [错误]对不起，输入密码错误3次，你的卡已经被没收! ", 53, true, true},
    {305, "    [错误]余额不足，请重新输入！", 32, true, false},
    {306, "    [错误]两次输入的密码不一致，请重新输入！", 44, true, false},
    {msg::kAmountUnreadable, "    [错误]请输入正确的金额！", 28, true, false},
    {msg::kAmountNegative, "    [错误]金额不能为负数，请重新输入！", 38, true, false},
    {msg::kAmountTooLarge, "    [错误]金额过大，账户无法记录，请重新输入！", 46, true, false},
    {msg::kAmountTooPrecise, "    [错误]账户只能精确记录六位有效数字，请重新输入！", 52, true, false},
    {msg::kCardKept, "    [错误]该卡已被没收，请联系银行！", 36, true, false},
    {msg::kOwnAccount, "    [错误]不能转账到自己的账户，请重新输入！", 44, true, false},
    {msg::kAmountTooSmall, "    [错误]金额过小，账户无法记录，请重新输入！", 46, true, false},
    {msg::kPasswordEmpty, "    [错误]新密码不能为空，请重新输入！", 38, true, false},
};

TEST_F(Printer, EachCatalogueTextInGbkWithItsLineEndAndPause) {
    for (const CatalogueRow& row : kRows) {
        // Without this, the pause of an earlier row such as 108 would be counted for the next one.
        g_pauses.clear();
        printMsg(row.code);
        const std::string text = toGbk(row.text);
        const std::string printed = take();
        // The bytes the screen gets, counted apart from the conversion above.
        EXPECT_EQ(printed.size(), row.bytes + (row.lineEnd ? 1 : 0)) << "code " << row.code;
        EXPECT_EQ(printed, text + (row.lineEnd ? "\n" : "")) << "code " << row.code;
        if (row.pause) {
            ASSERT_EQ(g_pauses.size(), 1u) << "code " << row.code;
            EXPECT_EQ(g_pauses[0].milliseconds, 3000) << "code " << row.code;
            // The fixture points g_pauseWatch at the captured output, so a pause that came before
            // the text or its line end would show here as a shorter string.
            EXPECT_EQ(g_pauses[0].writtenBefore, text + "\n") << "the pause starts after the line is out";
        } else {
            EXPECT_TRUE(g_pauses.empty()) << "code " << row.code;
        }
    }
}

TEST_F(Printer, AmountsFollowOnlyTheirThreeMessages) {
    printMsg(107, std::string("50"));
    EXPECT_EQ(take(), toGbk("    已成功存入：50\n"));
    printMsg(110, 12.5f);
    EXPECT_EQ(take(), toGbk("    已成功取出：12.5\n"));
    // Seven digits are more than the six a float amount is shown with, so 1234567 is rounded to
    // 1.23457e+06.
    printMsg(108, 1234567.0f);
    EXPECT_EQ(take(), toGbk("    当前帐户的余额为：1.23457e+06\n"));
    printMsg(301, std::string("ignored"));
    EXPECT_EQ(take(), toGbk("    [错误]该账户不存在，请重新输入！\n"));
}

TEST_F(Printer, BannerClearsThenDrawsTheBox) {
    printMsg(101);
    printMsg(101);
    const std::string dollars = "  " + std::string(60, '$') + "\n";
    const std::string side = "  $" + std::string(58, ' ') + "$\n";
    // The inside of the box is 58 columns: 20 spaces, 8 Chinese letters and ATM (16 + 3 = 19
    // bytes), then 19 spaces. A title of another length needs other padding.
    const std::string title = "  $" + std::string(20, ' ') + toGbk("欢迎使用岚柯银行ATM") + std::string(19, ' ') + "$\n";
    const std::string banner = "\f\n" + dollars + side + title + side + dollars + "\n";
    const std::string printed = take();
    EXPECT_EQ(printed, banner + banner) << "output that is not a terminal is cleared with a form feed";
    // Each line of the box is 62 bytes (the title's Chinese in GBK, two
    // bytes and two columns a letter) and its end.
    const std::vector<std::string> lines = linesOf(printed);
    ASSERT_EQ(lines.size(), 14u);
    // Each banner gives 7 lines: the form feed, five box lines and an empty one. The indexes skip
    // the form feeds at 0 and 7 and the empty lines at 6 and 13.
    for (int i : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12}) EXPECT_EQ(lines[i].size(), 62u) << "line " << i << ": " << lines[i];
    EXPECT_TRUE(g_pauses.empty());
}

TEST_F(Printer, MenuEndsWithTheChoicePromptAnd304RepeatsOnlyThePrompt) {
    printMsg(104);
    std::string expected = toGbk("    尊敬的客户您好，本机提供以下功能： ") + "\n\n";
    for (const char* option : {"      (1) 存款     ", "      (2) 取款     ", "      (3) 查询余额 ",
                               "      (4) 转账     ", "      (5) 修改密码 ", "      (6) 退卡     "}) {
        expected += toGbk(option) + "\n";
    }
    expected += "\n" + toGbk("    请输入操作数字编号：");
    const std::string menu = take();
    EXPECT_EQ(menu, expected);
    // The six choices are lined up: 19 bytes each, as the screen gets them.
    const std::vector<std::string> lines = linesOf(menu);
    ASSERT_GE(lines.size(), 8u);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(lines[i].size(), 19u) << "choice line " << i - 1 << ": " << lines[i];
    printMsg(304);
    const std::string error = take();
    EXPECT_EQ(error, toGbk("    [错误]请输入正确的操作序号!") + "\n" + toGbk("    请输入操作数字编号："));
    // find counts from 0, so the position equals the bytes before the line end: 4 spaces, 2
    // brackets, 12 wide characters and "!" make 4 + 2 + 24 + 1 = 31.
    EXPECT_EQ(error.find('\n'), 31u) << "the error line is 31 bytes";
}

TEST_F(Printer, CodesOutsideTheCatalogueDoNothing) {
    // Takes neighbours of catalogue codes, such as 200 and 202 around 201, as well as 0 and -1.
    // Both the string and the float form must ignore them without a pause.
    for (int code : {0, 100, 119, 200, 202, 206, 207, 300, 314, 499, -1}) {
        printMsg(code, std::string("text"));
        printMsg(code, 5.0f);
        EXPECT_EQ(take(), "") << "code " << code;
    }
    EXPECT_TRUE(g_pauses.empty());
}

TEST(FloatToString, SixSignificantDigitsInGeneralNotation) {
    struct Row {
        float value;
        const char* text;
    };
    // The layout is that of "%g": exponent notation starts when the exponent after rounding is 6
    // or more, or below -4. So 999999 stays plain, 999999.5 rounds up to 1e+06, 0.0001 stays plain
    // and 0.00001 becomes 1e-05.
    const Row rows[] = {
        {0, "0"},           {100, "100"},         {0.5f, "0.5"},          {100.25f, "100.25"},
        {99.99f, "99.99"},  {12345.678f, "12345.7"}, {123456, "123456"},  {999999, "999999"},
        {999999.5f, "1e+06"}, {1000000, "1e+06"}, {1234567, "1.23457e+06"}, {0.0001f, "0.0001"},
        {0.00001f, "1e-05"}, {-5, "-5"},
    };
    for (const Row& r : rows) EXPECT_EQ(floatToString(r.value), r.text) << "value " << r.value;
}

}  // namespace
