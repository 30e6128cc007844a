// The platform layer on Windows: _getch for keys, the console API for
// clearing and code page 936, BCryptGenRandom for salts, and MoveFileExW for
// durable replacement of account files.
#include <windows.h>

#include <bcrypt.h>
#include <conio.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform.h"

namespace platform {
namespace {

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// File names are bytes in the system code page; the wide API takes them
// converted.
std::wstring wide(const std::string& name) {
    int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &out[0], length);
    }
    return out;
}

// "." + name + "." + pid + "-" + eight random hex digits + ".tmp".
std::string temporaryNameFor(const std::string& target) {
    std::string::size_type slash = target.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    unsigned char random[4];
    randomBytes(random, sizeof random);
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%lu-%02x%02x%02x%02x.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  random[0], random[1], random[2], random[3]);
    return folder + "." + base + suffix;
}

// Shows GBK text on a console whatever its code page: the output code page
// is set to 936 once, and the bytes go to the console as they are (the C
// runtime's own console output may convert them on the way). Answers false
// when the handle is not a console; redirected output stays GBK bytes.
bool writeConsole(DWORD which, const std::string& gbk) {
    if (!isConsole(which)) return false;
    static const bool codePageSet = SetConsoleOutputCP(936) != 0;
    (void)codePageSet;
    HANDLE console = GetStdHandle(which);
    const char* p = gbk.data();
    DWORD left = static_cast<DWORD>(gbk.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleA(console, p, left, &written, nullptr) || written == 0) return true;
        p += written;
        left -= written;
    }
    return true;
}

}  // namespace

void randomBytes(unsigned char* out, std::size_t length) {
    if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        std::fputs("no random source for the password salt\n", stderr);
        std::exit(1);
    }
}

bool prepareFile(const std::string& target, const std::string& content, PreparedFile& prepared) {
    const std::wstring targetName = wide(target);
    DWORD attributes = GetFileAttributesW(targetName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The target must be writable as it stands, as if it were rewritten in place.
        HANDLE probe = CreateFileW(targetName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return false;
        CloseHandle(probe);
    }
    prepared.target = target;
    prepared.temporary = temporaryNameFor(target);
    HANDLE file = CreateFileW(wide(prepared.temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
              written == content.size() && FlushFileBuffers(file) != 0;
    if (CloseHandle(file) == 0) ok = false;
    if (!ok) DeleteFileW(wide(prepared.temporary).c_str());
    return ok;
}

bool commitFile(const PreparedFile& prepared) {
    if (MoveFileExW(wide(prepared.temporary).c_str(), wide(prepared.target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileW(wide(prepared.temporary).c_str());
        return false;
    }
    return true;
}

void discardFile(const PreparedFile& prepared) { DeleteFileW(wide(prepared.temporary).c_str()); }


SmallRead readSmallFile(const std::string& path, std::size_t limit, std::string& content) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return SmallRead::notRegular;
        return SmallRead::missing;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return SmallRead::notRegular;
    }
    std::string text;
    char buffer[1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            CloseHandle(file);
            return SmallRead::failed;
        }
        if (got == 0) break;
        text.append(buffer, got);
        if (text.size() > limit) {
            CloseHandle(file);
            return SmallRead::tooLarge;
        }
    }
    CloseHandle(file);
    content = text;
    return SmallRead::ok;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool removeFile(const std::string& path) {
    if (DeleteFileW(wide(path).c_str())) return true;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool lockFile(const std::string& path, FileLock& lock) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED whole = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(file);
        return false;
    }
    lock.handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool takeSlot(const std::string& path, int count, SlotHold& hold, int& heldByOthers) {
    hold = SlotHold();
    heldByOthers = 0;
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    for (int byte = 0; byte < count; ++byte) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(byte);
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
                CloseHandle(file);
                return false;
            }
            ++heldByOthers;
        } else if (hold.slot < 0) {
            hold.slot = byte;
        } else {
            UnlockFileEx(file, 0, 1, 0, &at);
        }
    }
    hold.handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void releaseSlot(SlotHold& hold) {
    if (hold.handle == -1) return;
    // Closing the handle drops the lock.
    CloseHandle(reinterpret_cast<HANDLE>(hold.handle));
    hold = SlotHold();
}

// A Windows console has no job control to stop the process.
void deferStops() {}

void allowStops() {}

void unlockFile(FileLock& lock) {
    if (lock.handle == -1) return;
    HANDLE file = reinterpret_cast<HANDLE>(lock.handle);
    OVERLAPPED whole = {};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    lock.handle = -1;
}

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }

void clearScreen() {
    std::cout.flush();
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        std::cout << '\f';
        std::cout.flush();
        return;
    }
    const COORD home = {0, 0};
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterA(console, ' ', cells, home, &done);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(console, home);
}

void writeOut(const std::string& gbk) {
    std::cout.flush();
    if (!writeConsole(STD_OUTPUT_HANDLE, gbk)) {
        std::cout << gbk;
        std::cout.flush();
    }
}

void writeError(const std::string& gbk) {
    std::cout.flush();
    if (!writeConsole(STD_ERROR_HANDLE, gbk)) {
        std::cerr << gbk;
        std::cerr.flush();
    }
}

// _getch reads the console directly; there is no mode to switch.
void beginKeys() {}

int readKey() { return _getch(); }

void endKeys() {}

void waitForKeyBeforeExit() {
    if (stdinIsTerminal()) _getch();
}

}  // namespace platform

bool platform::cpuHasArm64Sha2() { return IsProcessorFeaturePresent(PF_ARM_V8_CRYPTO_INSTRUCTIONS_AVAILABLE) != 0; }
