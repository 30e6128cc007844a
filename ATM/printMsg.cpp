// The printer: the banner and the menu it draws itself, every other text
// from the catalogue (catalogue.h).
#include "function.h"

#include "decimal.h"
#include "fatal.h"
#include "language.h"
#include "platform.h"

namespace {

// 欢迎使用岚柯银行ATM (19 bytes, 19 columns)
constexpr language::Text kBannerTitle = {"\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3\xe1\xb0\xbf\xc2\xd2\xf8\xd0\xd0" "ATM",
                                         "Welcome to Lanke Bank ATM"};

// 尊敬的客户您好，本机提供以下功能： (one space after the colon)
constexpr language::Text kMenuHeading = {
    "    \xd7\xf0\xbe\xb4\xb5\xc4\xbf\xcd\xbb\xa7\xc4\xfa\xba\xc3\xa3\xac\xb1\xbe\xbb\xfa\xcc\xe1\xb9\xa9\xd2\xd4\xcf\xc2\xb9\xa6\xc4\xdc\xa3\xba ",
    "    Dear customer, this machine offers the following services: "};

// The six options, padded to one width in each language (19 bytes in GBK).
constexpr language::Text kMenuOptions[] = {
    {"      (1) \xb4\xe6\xbf\xee     ", "      (1) Deposit         "},            // 存款
    {"      (2) \xc8\xa1\xbf\xee     ", "      (2) Withdraw        "},            // 取款
    {"      (3) \xb2\xe9\xd1\xaf\xd3\xe0\xb6\xee ", "      (3) Balance inquiry "},  // 查询余额
    {"      (4) \xd7\xaa\xd5\xcb     ", "      (4) Transfer        "},            // 转账
    {"      (5) \xd0\xde\xb8\xc4\xc3\xdc\xc2\xeb ", "      (5) Change password "},  // 修改密码
    {"      (6) \xcd\xcb\xbf\xa8     ", "      (6) Return card     "},            // 退卡
};

const char* catalogueText(int code) { return catalogue::text(code); }

// Writes GBK text to the console and flushes, so that every line end and
// every prompt is on the screen when the printer returns.
void emit(const std::string& gbk) { platform::writeOut(gbk); }

// The title sits in the box's 58 inner columns, one more space on its left
// than on its right when they differ (20 and 19 around the Chinese title).
// Each GBK byte and each ASCII character is one column.
std::string bannerText() {
    const std::string border = "  " + std::string(60, '$') + "\n";
    const std::string blank = "  $" + std::string(58, ' ') + "$\n";
    const std::string titleText = language::pick(kBannerTitle);
    const std::size_t left = (58 - titleText.size() + 1) / 2;
    const std::size_t right = 58 - titleText.size() - left;
    const std::string title = "  $" + std::string(left, ' ') + titleText + std::string(right, ' ') + "$\n";
    return "\n" + border + blank + title + blank + border + "\n";
}

std::string menuText() {
    std::string text = std::string(language::pick(kMenuHeading)) + "\n\n";
    for (const language::Text& option : kMenuOptions) text += std::string(language::pick(option)) + "\n";
    return text + "\n" + catalogueText(msg::kChoicePrompt);
}

}  // namespace

namespace {

void draw(int index, const std::string& extraInfo, int pauseMs) {
    switch (index) {
        case msg::kBanner:
            platform::clearScreen();
            emit(bannerText());
            return;
        case msg::kMenu:
            emit(menuText());
            return;
        case msg::kBadChoice:
            emit(std::string(catalogueText(msg::kBadChoice)) + "\n" + catalogueText(msg::kChoicePrompt));
            return;
        default:
            break;
    }
    catalogue::show(index, extraInfo, pauseMs);
}

}  // namespace

void printMsg(int index, std::string extraInfo, int pauseMs) {
    draw(index, extraInfo, pauseMs);
    // The screen is part of every posting: a machine that could not show
    // this text (nor the stars of an entry before it) stops here, before it
    // takes another answer, let alone posts.
    if (!platform::screenWritten()) fatalScreen();
}

void printMsg(int index, std::string extraInfo) { printMsg(index, extraInfo, kResultPauseMs); }

void printMsg(int index) { printMsg(index, std::string()); }

void printMsg(int index, float extraInfo) { printMsg(index, floatToString(extraInfo)); }

void printMsg(int index, const decimal::Number& amount, int pauseMs) {
    printMsg(index, decimal::format(amount), pauseMs);
}

std::string floatToString(float data) { return decimal::format(data); }
