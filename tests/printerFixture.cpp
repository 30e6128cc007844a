#include "printerFixture.h"

#include <cstdlib>
#include <iostream>

#include "fakePause.h"
#include "gbk.h"

void Printer::SetUp() {
    const char* locale = std::getenv("LC_ALL");
    hadLocale_ = locale != nullptr && *locale != '\0';
    locale_ = hadLocale_ ? locale : "";
    setEnvironment("LC_ALL", "zh_CN.GBK");
    saved_ = std::cout.rdbuf(captured_.rdbuf());
    g_pauses.clear();
    g_pauseWatch = &captured_;
}

void Printer::TearDown() {
    // The locale goes back as it was, so that a later test of the same
    // process does not speak GBK.
    if (hadLocale_) {
        setEnvironment("LC_ALL", locale_);
    } else {
        clearEnvironment("LC_ALL");
    }
    std::cout.rdbuf(saved_);
    g_pauseWatch = nullptr;
}

std::string Printer::take() {
    std::string text = captured_.str();
    captured_.str("");
    return text;
}
