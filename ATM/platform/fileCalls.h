// The file system calls behind durable writes on POSIX, in a source of their
// own (fileCalls_posix.cpp) so that a test can link a recording stand-in in
// their place and assert their order. Each behaves as the system call of the
// same meaning: -1 with errno set on failure.
#pragma once

#include <dirent.h>
#include <sys/types.h>

namespace platform {
namespace fileCalls {

int openFile(const char* path, int flags, mode_t mode);
ssize_t writeFile(int fd, const void* data, size_t size);
int syncFile(int fd);
int closeFile(int fd);
int renameFile(const char* from, const char* to);
int unlinkFile(const char* path);
// Opens a folder for listing (opendir): null with errno set on failure.
DIR* openFolder(const char* path);

}  // namespace fileCalls
}  // namespace platform
