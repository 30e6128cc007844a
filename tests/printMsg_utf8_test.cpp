// The locale decides the bytes: which language (LC_ALL, else LC_MESSAGES,
// else LANG beginning "en" for English) and which encoding (GBK when LC_ALL,
// else LC_CTYPE, else LANG names a character set of the GBK family; UTF-8
// otherwise, "C" and "POSIX" and no locale at all included). The amount is
// appended after formatting in every case.
#include <sstream>
#include <utility>
#include <vector>

#include "gbk.h"
#include "function.h"
#include "language.h"
#include "platform.h"
#include "printerFixture.h"

namespace {

TEST_F(Printer, TheEnvironmentChoosesTheLanguageAndTheBytes) {
    const std::string zh = "    当前帐户的余额为：100.25\n";
    const std::string en = "    Your balance is: 100.25\n";
    struct Row {
        std::vector<std::pair<std::string, std::string>> environment;
        std::string bytes;
    };
    const Row rows[] = {
        {{}, zh},
        {{{"LANG", ""}}, zh},
        {{{"LANG", "C.UTF-8"}}, zh},
        {{{"LANG", "zh_CN.utf8"}}, zh},
        {{{"LANG", "zh_CN.GBK"}}, toGbk(zh)},
        {{{"LC_ALL", "C"}}, zh},
        {{{"LANG", "POSIX"}}, zh},
        {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, zh},
        {{{"LC_CTYPE", "C"}, {"LANG", "zh_CN.GBK"}}, zh},
        {{{"LC_CTYPE", "zh_CN.GBK"}, {"LANG", "zh_CN.UTF-8"}}, toGbk(zh)},
        {{{"LC_ALL", "zh_CN.gb18030"}}, toGbk(zh)},
        {{{"LANG", "zh_CN.GB2312"}}, toGbk(zh)},
        {{{"LANG", "zh_CN.GB-18030@stroke"}}, toGbk(zh)},
        {{{"LANG", "zh_CN.eucCN"}}, toGbk(zh)},
        {{{"LANG", "zh_CN.GBK-extra"}}, zh},
        {{{"LANG", "zh_CN.BIG5"}}, zh},
        {{{"LANG", "no_such_locale"}}, zh},
        {{{"LC_CTYPE", "zh_CN.UTF-8"}}, zh},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "en_GB"}}, en},
        {{{"LANG", "en"}}, en},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, en},
        {{{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, zh},
        {{{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, zh},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, en},
        {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, zh},
        {{{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, zh},
        {{{"LANG", "de_DE.UTF-8"}}, zh},
        {{{"LANG", "fr_FR.ISO-8859-1"}}, zh},
    };
    for (const Row& row : rows) {
        std::string name;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"}) clearEnvironment(variable);
        for (const auto& setting : row.environment) {
            setEnvironment(setting.first, setting.second);
            name += setting.first + "=" + setting.second + " ";
        }
        printMsg(108, 100.25f);
        EXPECT_EQ(take(), row.bytes) << "environment: " << (name.empty() ? "none" : name);
    }
    for (const char* variable : {"LC_CTYPE", "LC_MESSAGES", "LANG"}) clearEnvironment(variable);
}

TEST_F(Printer, TheEnglishBannerAndMenuKeepTheirLayout) {
    setEnvironment("LC_ALL", "en_US.UTF-8");
    printMsg(101);
    const std::string banner = take();
    const std::string title = "  $                 Welcome to Lanke Bank ATM                $\n";
    EXPECT_NE(banner.find(title), std::string::npos) << banner;
    // Every line of the box as printed is 62 columns, one byte each.
    std::istringstream lines(banner);
    int boxLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find('$') == std::string::npos) continue;
        ++boxLines;
        EXPECT_EQ(line.size(), 62u) << line;
    }
    EXPECT_EQ(boxLines, 5);
    printMsg(104);
    const std::string menu = take();
    const std::string end = "\n\n    Please enter the number of a service: ";
    ASSERT_GE(menu.size(), end.size());
    EXPECT_EQ(menu.substr(menu.size() - end.size()), end);
    EXPECT_NE(menu.find("\n      (3) Balance inquiry \n      (4) Transfer        \n"), std::string::npos) << menu;
    printMsg(304);
    EXPECT_EQ(take(), "    [Error] Please enter a valid service number!\n    Please enter the number of a service: ");
}

// Texts are held as UTF-8, so a language whose letters GBK lacks reaches a
// UTF-8 console whole; a GBK console gets "?" for such a letter, GBK for
// the rest.
TEST_F(Printer, ATextOutsideGbkReachesAUtf8ConsoleWhole) {
    const language::Text french = {"    余额：", "    Retrait effectué : façade, cœur, ĳ, 😀"};
    struct Row {
        const char* name;
        const char* lcAll;
        std::string shown;
    };
    const Row rows[] = {
        {"utf-8 console", "en_US.UTF-8", "    Retrait effectué : façade, cœur, ĳ, 😀"},
        {"gbk console", "en_US.GBK", "    Retrait effectu" + toGbk("é") + " : fa?ade, c?ur, ?, ?"},
        {"chinese on a utf-8 console", "zh_CN.UTF-8", "    余额："},
        {"chinese on a gbk console", "zh_CN.GBK", toGbk("    余额：")},
    };
    for (const Row& row : rows) {
        setEnvironment("LC_ALL", row.lcAll);
        platform::writeOut(language::pick(french));
        EXPECT_EQ(take(), row.shown) << "row " << row.name;
    }
    // Through the catalogue: a row's text and the text it appends.
    setEnvironment("LC_ALL", "zh_CN.UTF-8");
    printMsg(msg::kDeposited, std::string("ç œ"));
    EXPECT_EQ(take(), "    已成功存入：ç œ\n");
    setEnvironment("LC_ALL", "zh_CN.GBK");
    printMsg(msg::kDeposited, std::string("ç é"));
    EXPECT_EQ(take(), toGbk("    已成功存入：") + "? " + toGbk("é") + "\n");
}

}  // namespace
