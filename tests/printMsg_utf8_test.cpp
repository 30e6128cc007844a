// A UTF-8 terminal gets the printer's texts converted after formatting.
#include "gbk.h"
#include "printMsg.h"
#include "printerFixture.h"

namespace {

TEST_F(Printer, Utf8ConsoleGetsTheSameTextConvertedAfterFormatting) {
    setEnvironment("LC_ALL", "zh_CN.UTF-8");
    printMsg(108, 100.25f);
    EXPECT_EQ(take(), "    当前帐户的余额为：100.25\n");
    clearEnvironment("LC_ALL");
    setEnvironment("LC_CTYPE", "C");
    setEnvironment("LANG", "en_US.utf8");
    printMsg(102);
    EXPECT_EQ(take(), toGbk("    请输入您的账号：")) << "LC_CTYPE comes before LANG";
    clearEnvironment("LC_CTYPE");
    printMsg(102);
    EXPECT_EQ(take(), "    请输入您的账号：");
    clearEnvironment("LANG");
}

}  // namespace
