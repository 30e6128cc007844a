// The printer: the banner and the menu it draws itself, every other text
// from the catalogue (catalogue.h).
#include "function.h"

#include "decimal.h"
#include "fatal.h"
#include "language.h"
#include "platform.h"

namespace {

// The title, 19 columns wide
constexpr language::Text kBannerTitle = {"欢迎使用岚柯银行ATM",
                                         "Welcome to Lanke Bank ATM"};

// One space after the colon.
constexpr language::Text kMenuHeading = {
    "    尊敬的客户您好，本机提供以下功能： ",
    "    Dear customer, this machine offers the following services: "};

// The six options, padded to one width in each language (19 columns).
constexpr language::Text kMenuOptions[] = {
    {"      (1) 存款     ", "      (1) Deposit         "},
    {"      (2) 取款     ", "      (2) Withdraw        "},
    {"      (3) 查询余额 ", "      (3) Balance inquiry "},
    {"      (4) 转账     ", "      (4) Transfer        "},
    {"      (5) 修改密码 ", "      (5) Change password "},
    {"      (6) 退卡     ", "      (6) Return card     "},
};

const char* catalogueText(int code) { return catalogue::text(code); }

// Writes a text to the console and flushes, so that every line end and
// every prompt is on the screen when the printer returns.
void emit(const std::string& text) { platform::writeOut(text); }

// The title sits in the box's 58 inner columns, one more space on its left
// than on its right when they differ (20 and 19 around the Chinese title).
// A Chinese character takes two columns, an ASCII one one.
std::string bannerText() {
    const std::string border = "  " + std::string(60, '$') + "\n";
    const std::string blank = "  $" + std::string(58, ' ') + "$\n";
    const std::string titleText = language::pick(kBannerTitle);
    const std::size_t width = language::columns(titleText);
    const std::size_t left = (58 - width + 1) / 2;
    const std::size_t right = 58 - width - left;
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
