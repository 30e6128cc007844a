#include "printerFixture.h"

#include <iostream>

#include "fakePause.h"
#include "gbk.h"

void Printer::SetUp() {
    setEnvironment("LC_ALL", "zh_CN.GBK");
    saved_ = std::cout.rdbuf(captured_.rdbuf());
    g_pauses.clear();
    g_pauseWatch = &captured_;
}

void Printer::TearDown() {
    std::cout.rdbuf(saved_);
    g_pauseWatch = nullptr;
}

std::string Printer::take() {
    std::string text = captured_.str();
    captured_.str("");
    return text;
}
