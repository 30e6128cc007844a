// The machine in English, as a locale whose language is English chooses it:
// every screen of a whole visit in English, with the banner box and the menu
// laid out as in Chinese and no Chinese byte anywhere on the screen.
#include "visit.h"

namespace {

// The first byte that is not ASCII, with what comes before it.
std::string firstNonAscii(const std::string& screen) {
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (static_cast<unsigned char>(screen[i]) >= 0x80) {
            return "byte " + std::to_string(i) + " after [" + screen.substr(i < 80 ? 0 : i - 80, 80) + "]";
        }
    }
    return "";
}

// The banner lines (those that begin "  $") that are not 62 columns wide with
// "$" at both ends, and how many banner lines there were.
std::string misalignedBannerLines(const std::string& screen, int& count) {
    std::string bad;
    count = 0;
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        const std::string line = screen.substr(at, end - at);
        if (line.compare(0, 3, "  $") == 0) {
            ++count;
            if (line.size() != 62 || line.back() != '$') bad += "[" + line + "]\n";
        }
        at = end + 1;
    }
    return bad;
}

TEST_F(Visit, AnEnglishLocaleShowsAWholeVisitInEnglish) {
    start(ATM_DEBUG_FAST_PROGRAM, "en_US.UTF-8");
    see("Welcome to Lanke Bank ATM");
    see("    [Debug] Three accounts can be used: 158100, 901120, 123456\n");
    see("    Please enter your account number: ");
    enter("123456");
    see("    Please enter your password: ");
    typePassword("x");
    see("    [Error] Wrong password. Please try again!\n    Please enter your password: ");
    typePassword("1234");
    see("    Dear customer, this machine offers the following services: \n\n"
        "      (1) Deposit         \n      (2) Withdraw        \n      (3) Balance inquiry \n"
        "      (4) Transfer        \n      (5) Change password \n      (6) Return card     \n\n"
        "    Please enter the number of a service: ");
    enter("9");
    see("    [Error] Please enter a valid service number!\n    Please enter the number of a service: ");
    enter("1");
    see("    Please enter the amount to deposit: ");
    enter("50");
    see("    Deposited: 50\n    Your balance is: 150\n");
    enter("4");
    see("    Please enter the account number to transfer to: ");
    enter("123456");
    see("    [Error] You cannot transfer to your own account. Please try again!\n");
    enter("901120");
    see("    Please enter the amount to transfer: ");
    enter("500");
    see("    [Error] Insufficient balance. Please try again!\n");
    enter("20");
    see("    Transfer complete.\n    Your balance is: 130\n");
    enter("5");
    see("    Please enter your password: ");
    typePassword("1234");
    see("    Please enter your new password: ");
    typePassword("new");
    see("    Please enter your new password again: ");
    typePassword("new");
    see("    Your password has been changed. Please remember your new password.\n");
    enter("6");
    see("    Your card has been returned. Please take your card.\n");
    see("    Please enter your account number: ");
    EXPECT_EQ(balanceIn("123456"), "130");
    EXPECT_EQ(balanceIn("901120"), "70");

    const std::string screen = terminal().screen();
    EXPECT_EQ(firstNonAscii(screen), "") << "a Chinese byte on the English screen";
    int bannerLines = 0;
    EXPECT_EQ(misalignedBannerLines(screen, bannerLines), "");
    EXPECT_EQ(bannerLines, 5 * 10) << "one banner per screen";
}

}  // namespace
