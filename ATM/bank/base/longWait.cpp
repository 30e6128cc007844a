// The notice of a long wait, set once by each program.
#include "longWait.h"

namespace bank {
namespace {

Notice g_notice = nullptr;

}  // namespace

void setLongWaitNotice(Notice notice) { g_notice = notice; }

Notice longWaitNotice() { return g_notice; }

void showLongWaitNotice() {
    if (g_notice != nullptr) g_notice();
}

}  // namespace bank
