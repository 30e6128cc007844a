/*
 * Forwards each call to one POSIX function without retrying, so EINTR and short write counts reach
 * the caller.
 */
#include "fileCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace platform {
namespace fileCalls {

int openFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

ssize_t writeFile(int fd, const void* data, size_t size) { return write(fd, data, size); }

int syncFile(int fd) { return fsync(fd); }

int closeFile(int fd) { return close(fd); }

// Replaces an existing `to` atomically; across file systems it fails with EXDEV.
int renameFile(const char* from, const char* to) { return rename(from, to); }

int unlinkFile(const char* path) { return unlink(path); }

DIR* openFolder(const char* path) { return opendir(path); }

}  // namespace fileCalls
}  // namespace platform
