// The bank lock and its wait.
#include "bankLock.h"

#include "bankFiles.h"
#include "fatal.h"
#include "fileNames.h"
#include "platform.h"

namespace bank {
namespace {

// fcntl locks belong to the process: a second descriptor of the lock file,
// once closed, would drop the lock. Nested Locks therefore share the first.
int g_depth = 0;
platform::FileLock g_lock;
void (*g_notice)() = nullptr;

}  // namespace

void setLongWaitNotice(void (*notice)()) { g_notice = notice; }

Lock::Lock() {
    if (g_depth++ > 0) return;
    platform::deferStops();
    if (!platform::lockFile(fileNames::kLock, g_lock, kLongWaitMs, g_notice)) fatalBankFile(fileNames::kLock);
    recover();
}

Lock::~Lock() {
    if (--g_depth > 0) return;
    platform::unlockFile(g_lock);
    platform::allowStops();
}

}  // namespace bank
