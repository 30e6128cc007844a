// The process's descriptor of the bank's lock file.
#include "lockFile.h"

#include "fatal.h"
#include "fileNames.h"

namespace bank::folder {

platform::FileLock& lockFile() {
    static platform::FileLock file;
    return file;
}

bool lockStillHeld() {
    static int lostInARow = 0;
    if (platform::lockFileNamed(lockFile(), fileNames::kLock)) {
        lostInARow = 0;
        return true;
    }
    if (++lostInARow >= kMostLostInARow) {
        // Not held while the fatal path waits for a key.
        platform::unlockFile(lockFile());
        fatalBankFile(fileNames::kLock);
    }
    return false;
}

}  // namespace bank::folder
