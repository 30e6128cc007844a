// The process's descriptor of the bank's lock file.
#include "lockFile.h"

#include "fileNames.h"

namespace bank::folder {

platform::FileLock& lockFile() {
    static platform::FileLock file;
    return file;
}

bool lockStillHeld() { return platform::lockFileNamed(lockFile(), fileNames::kLock); }

}  // namespace bank::folder
