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

// Wraps Win32 calls behind plain C++ signatures, reporting failure by return value except in
// randomBytes, which ends the process. An account file is replaced in two steps: prepareFile
// writes and flushes a temporary, then commitFile moves it over the target or discardFile drops
// it. Locks are byte ranges on an open file whose handle is kept as an integer in FileLock or
// SlotHold, with -1 for none; lockFile and openLockFile fill a FileLock that unlockFile must
// close, and takeSlot pairs with releaseSlot. Screen text is converted to code page 936 and goes
// to the console API, or through the C++ streams when output is redirected.
bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// File names are bytes in the system code page; the wide API takes them
// converted.
std::wstring wide(const std::string& name) {
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or stored; an empty name measures 0 and comes back as an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &out[0], length);
    }
    return out;
}

// Both separators count, so "bank/tmp\a.txt" gives "bank/tmp"; a bare "a.txt" gives ".", the
// current folder.
std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The temporary's folder, made when missing. False when it cannot be made or
// is not a real folder (a reparse point, a file).
bool makeTemporaryFolder(const std::string& folder) {
    const std::wstring name = wide(folder);
    if (CreateDirectoryW(name.c_str(), nullptr) != 0) return true;
    // Creation also fails when the folder is already there, so the attributes decide.
    // CreateDirectoryW makes one level only: a missing parent ends here with invalid attributes
    // and false.
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Shows GBK text (gbkOf) on a console whatever its code page: the output
// code page is set to 936 once, and the bytes go to the console as they are (the C
// runtime's own console output may convert them on the way). Answers false
// when the handle is not a console; redirected output stays GBK bytes.
bool writeConsole(DWORD which, const std::string& gbk) {
    if (!isConsole(which)) return false;
    // A function-local static runs its initialiser once per process, at the first write that
    // really reaches a console; redirected runs leave the code page alone.
    static const bool codePageSet = SetConsoleOutputCP(936) != 0;
    (void)codePageSet;
    HANDLE console = GetStdHandle(which);
    const char* p = gbk.data();
    DWORD left = static_cast<DWORD>(gbk.size());
    // One call may take only part of the text, so pointer and count advance by what was written. A
    // call that writes nothing must leave the loop, or it would never end.
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleA(console, p, left, &written, nullptr) || written == 0) return true;
        p += written;
        left -= written;
    }
    return true;
}

// A UTF-8 text in code page 936: a character it lacks becomes "?".
std::string gbkOf(const std::string& text) {
    if (text.empty()) return text;
    // Goes through UTF-16, measuring before each conversion. "中" is 3 bytes in UTF-8, one wide
    // unit, then 2 bytes in code page 936. If either measurement fails, the text is returned
    // unconverted.
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0) return text;
    std::wstring wideText(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wideText[0], wideLength);
    const int length = WideCharToMultiByte(936, 0, wideText.data(), wideLength, nullptr, 0, "?", nullptr);
    if (length <= 0) return text;
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(936, 0, wideText.data(), wideLength, &out[0], length, "?", nullptr);
    return out;
}

}  // namespace

void randomBytes(unsigned char* out, std::size_t length) {
    // The system-preferred flag requires the null algorithm handle. Any status but 0 ends the
    // process, so a caller that gets control back has a filled buffer.
    if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        std::fputs("no random source for the password salt\n", stderr);
        std::exit(1);
    }
}

bool prepareFile(const std::string& target, const std::string& temporary, const std::string& content,
                 PreparedFile& prepared) {
    const std::wstring targetName = wide(target);
    DWORD attributes = GetFileAttributesW(targetName.c_str());
    // A target that does not exist yet is fine and skips the probe. OPEN_EXISTING opens without
    // truncating, so the probe leaves the old content as it was.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The target must be writable as it stands, as if it were rewritten in place.
        HANDLE probe = CreateFileW(targetName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return false;
        CloseHandle(probe);
    }
    if (!makeTemporaryFolder(folderOf(temporary))) return false;
    // Both names are stored before the temporary is created, so a filled `prepared` is no sign of
    // success; only the return value is.
    prepared.target = target;
    prepared.temporary = temporary;
    // CREATE_NEW refuses a name already in use. That failure returns at once without deleting,
    // because the existing file was not made by this call.
    HANDLE file = CreateFileW(wide(prepared.temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, and the flush comes before success is reported, so
    // commitFile never moves content into place that was not first pushed to the disk.
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
              written == content.size() && FlushFileBuffers(file) != 0;
    if (CloseHandle(file) == 0) ok = false;
    // The delete must follow CloseHandle: the file was opened with share mode 0, so it cannot be
    // deleted while the handle is open.
    if (!ok) DeleteFileW(wide(prepared.temporary).c_str());
    return ok;
}

// Writes straight to the final name, with no temporary. An existing file makes it fail untouched;
// a failed write removes the partial file so that the name is free again.
bool writeNewFile(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != 0 &&
              written == content.size() && FlushFileBuffers(file) != 0;
    if (CloseHandle(file) == 0) ok = false;
    if (!ok) DeleteFileW(wide(path).c_str());
    return ok;
}

// Does nothing and reports success; durability rests on FlushFileBuffers in prepareFile and
// writeNewFile and on the write-through moves in commitFile and moveAside.
bool syncAll(const std::string&) { return true; }

bool commitFile(const PreparedFile& prepared) {
    // Replaces an existing target in one move, or creates it. Without MOVEFILE_COPY_ALLOWED the
    // move cannot cross volumes, so the temporary must lie on the target's volume. On failure the
    // temporary is removed and the caller has nothing left to discard.
    if (MoveFileExW(wide(prepared.temporary).c_str(), wide(prepared.target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileW(wide(prepared.temporary).c_str());
        return false;
    }
    return true;
}

void discardFile(const PreparedFile& prepared) { DeleteFileW(wide(prepared.temporary).c_str()); }

bool moveAside(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes it fail.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

long processId() { return static_cast<long>(GetCurrentProcessId()); }


SmallRead readSmallFile(const std::string& path, std::size_t limit, std::string& content, bool followLinks) {
    // Read before opening, since the attributes serve twice: to refuse a link when followLinks is
    // false, and to explain a failed open afterwards.
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (!followLinks && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return SmallRead::notRegular;
    }
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (attributes == INVALID_FILE_ATTRIBUTES) return SmallRead::missing;
        // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW does not open a folder, so folders arrive
        // here and are told apart from files that refuse access.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SmallRead::notRegular;
        return SmallRead::denied;
    }
    // Device names and pipes can open successfully too; only disk files go on to be read.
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
        // Checked after each chunk, so an oversized file is given up early: with a limit of 1000,
        // a 1500-byte file stops after the first 1024 bytes. Exactly `limit` bytes still pass.
        if (text.size() > limit) {
            CloseHandle(file);
            return SmallRead::tooLarge;
        }
    }
    CloseHandle(file);
    // `content` is assigned only on success; every other result leaves the caller's string as it
    // was.
    content = text;
    return SmallRead::ok;
}

std::string fileIdentity(const std::string& path) {
    // Access 0 asks for metadata only, so the file is neither read nor locked against others. A
    // file that cannot be opened or queried gives an empty string.
    HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return std::string();
    // Joins two 32-bit halves: high 1 and low 5 give 4294967301. With size and last write time in
    // the string next to volume and file index, a rewrite in place normally changes it, as does a
    // replacement by another file.
    const auto join = [](DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; };
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(join(info.nFileIndexHigh, info.nFileIndexLow)) +
           ":" + std::to_string(join(info.nFileSizeHigh, info.nFileSizeLow)) + ":" +
           std::to_string(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The ANSI call yields names as code page bytes, the form wide() expects back. Subfolders are
    // listed too, in whatever order the file system gives, and a folder that cannot be searched
    // looks like an empty one.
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

bool mayExist(const std::string& path) {
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Only the two "not found" errors prove absence. A path that is denied, for example, answers
    // true here but false in exists().
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool isLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // The invalid value has every bit set, so it must be excluded before a flag is tested, or a
    // missing path would look like a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // A junction carries both the directory and the reparse bit: isFolder answers false for it and
    // isLink true.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool removeFile(const std::string& path) {
    if (DeleteFileW(wide(path).c_str())) return true;
    DWORD error = GetLastError();
    // A file that is already gone counts as removed, so repeating the call is harmless.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {

// Refuses folders and links. All sharing is allowed because exclusion comes from range locks, not
// from the open: other processes must be able to open the same file to compete for them.
HANDLE openLockFile(const std::string& path, DWORD disposition) {
    const std::wstring name = wide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The range's start in `at` and its length in two halves; a length of 0
// reaches to the end of any file.
void describeRange(std::uint64_t start, std::uint64_t length, OVERLAPPED& at, DWORD& low, DWORD& high) {
    at = OVERLAPPED();
    at.Offset = static_cast<DWORD>(start & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(start >> 32);
    // Subtracting `start` keeps the range's end from overflowing 64 bits. For start 0 both halves
    // become 0xffffffff, the same pair that unlockFile and lockHolder pass as MAXDWORD.
    if (length == 0) length = ~std::uint64_t(0) - start;
    low = static_cast<DWORD>(length & 0xffffffffu);
    high = static_cast<DWORD>(length >> 32);
}

// Locks a range; `flags` adds LOCKFILE_FAIL_IMMEDIATELY for a try.
bool lockPart(HANDLE file, std::uint64_t start, std::uint64_t length, DWORD flags) {
    OVERLAPPED at;
    DWORD low = 0, high = 0;
    describeRange(start, length, at, low, high);
    // Nothing may run between this call and the return that could change the last error:
    // tryLockRange and lockHolder read it to tell busy from failed.
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, low, high, &at) != 0;
}

// Locks the whole file; `flags` adds LOCKFILE_FAIL_IMMEDIATELY for a try.
bool lockWhole(HANDLE file, DWORD flags) { return lockPart(file, 0, 0, flags); }

// Tried every 50 ms until the notice is due, then waited for.
bool waitForPart(HANDLE file, std::uint64_t start, std::uint64_t length, int noticeAfterMs, void (*notice)()) {
    bool locked = lockPart(file, start, length, LOCKFILE_FAIL_IMMEDIATELY);
    if (!locked && notice != nullptr && noticeAfterMs >= 0) {
        // With noticeAfterMs 120 the loop sleeps three times, about 150 ms, before the notice;
        // with 0 the notice follows the first failed try at once. A null notice or a negative time
        // goes straight to the blocking wait.
        for (int waited = 0; !locked && waited < noticeAfterMs; waited += 50) {
            Sleep(50);
            locked = lockPart(file, start, length, LOCKFILE_FAIL_IMMEDIATELY);
        }
        if (!locked) notice();
    }
    // Without the fail-immediately flag, and on a handle not opened for overlapped use, this call
    // blocks until the range is free. False therefore means an error, not a busy lock.
    return locked || lockPart(file, start, length, 0);
}

}  // namespace

bool lockFile(const std::string& path, FileLock& lock, int noticeAfterMs, void (*notice)()) {
    HANDLE file = openLockFile(path, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (!waitForPart(file, 0, 0, noticeAfterMs, notice)) {
        CloseHandle(file);
        return false;
    }
    // Stored only once the lock is held; from here the caller owns the handle and gives it back
    // through unlockFile.
    lock.handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

// Opens or creates the file without locking anything. The handle then serves lockRange,
// tryLockRange and unlockRange, and unlockFile closes it.
bool openLockFile(const std::string& path, FileLock& lock) {
    HANDLE file = openLockFile(path, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    lock.handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool lockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length, int noticeAfterMs, void (*notice)()) {
    return waitForPart(reinterpret_cast<HANDLE>(lock.handle), start, length, noticeAfterMs, notice);
}

LockTry tryLockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length) {
    if (lockPart(reinterpret_cast<HANDLE>(lock.handle), start, length, LOCKFILE_FAIL_IMMEDIATELY)) return LockTry::taken;
    // A lock violation means another handle holds part of the range, even one in this same
    // process.
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::busy : LockTry::failed;
}

void unlockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length) {
    OVERLAPPED at;
    DWORD low = 0, high = 0;
    // Windows unlocks only a range identical to the one locked, so pass the same start and length;
    // a length of 0 is turned into the same number both times.
    describeRange(start, length, at, low, high);
    UnlockFileEx(reinterpret_cast<HANDLE>(lock.handle), 0, low, high, &at);
}

LockTry lockHolder(const std::string& path, long& holder) {
    // Windows does not name the holder of a byte-range lock.
    holder = 0;
    // No file means no lock, and OPEN_EXISTING below keeps the query from creating one.
    if (GetFileAttributesW(wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) return LockTry::taken;
    HANDLE file = openLockFile(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return LockTry::failed;
    if (!lockWhole(file, LOCKFILE_FAIL_IMMEDIATELY)) {
        // The error is saved first because CloseHandle may overwrite it.
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return busy ? LockTry::busy : LockTry::failed;
    }
    OVERLAPPED whole = {};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return LockTry::taken;
}

bool takeSlot(const std::string& path, int count, SlotHold& hold, int& heldByOthers) {
    hold = SlotHold();
    heldByOthers = 0;
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Each byte of the file is one slot, and a byte may be locked even beyond the file's end. With
    // count 3 and byte 0 held elsewhere, heldByOthers becomes 1, slot 1 is kept, and byte 2 is
    // locked and released again. The loop runs on after a win so that the count covers all slots.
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
    // True means the slots were examined, not that one was won: check hold.slot. The handle is
    // kept even without a slot, so releaseSlot is due either way.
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

bool lockFileNamed(const FileLock& lock, const std::string& path) {
    // A file deleted while open (FILE_SHARE_DELETE) is pending deletion: the
    // path opens no more, or names another file.
    BY_HANDLE_FILE_INFORMATION held, named;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(lock.handle), &held) || held.nNumberOfLinks == 0) return false;
    // Opens a link itself rather than its target, so a link put at the path does not match the
    // locked file. Volume serial and file index together identify a file.
    HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &named) != 0;
    CloseHandle(file);
    return ok && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber && held.nFileIndexHigh == named.nFileIndexHigh &&
           held.nFileIndexLow == named.nFileIndexLow;
}

void unlockFile(FileLock& lock) {
    if (lock.handle == -1) return;
    HANDLE file = reinterpret_cast<HANDLE>(lock.handle);
    OVERLAPPED whole = {};
    // Matches the whole-file range of lockFile. Ranges taken through lockRange are released by
    // closing the handle, and the -1 set afterwards makes a second call do nothing.
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    lock.handle = -1;
}

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }

bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

// A process has one console: standard error on it shares the screen.
bool stderrIsTheScreen() { return stderrIsTerminal() && (stdinIsTerminal() || stdoutIsTerminal()); }

void clearScreen() {
    // Text still buffered in the stream would otherwise appear after the clearing.
    std::cout.flush();
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        std::cout << '\f';
        std::cout.flush();
        return;
    }
    const COORD home = {0, 0};
    // Covers the whole buffer, not just the visible window: 80 columns by 300 rows are 24000
    // cells. Colours are reset along with the characters.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterA(console, ' ', cells, home, &done);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(console, home);
}

bool screenWritten() { return std::cout.good(); }

bool standardStreamsOpen() { return true; }

Encoding consoleEncoding() { return Encoding::gbk; }

void writeOut(const std::string& text) {
    const std::string gbk = gbkOf(text);
    // The console write bypasses std::cout, so anything buffered there must go out first to keep
    // the order on the screen.
    std::cout.flush();
    if (!writeConsole(STD_OUTPUT_HANDLE, gbk)) {
        std::cout << gbk;
        std::cout.flush();
    }
}

void writeError(const std::string& text) {
    const std::string gbk = gbkOf(text);
    std::cout.flush();
    if (!writeConsole(STD_ERROR_HANDLE, gbk)) {
        std::cerr << gbk;
        std::cerr.flush();
    }
}

// No job control stops the program, so no entry is drawn again.
std::string openLine() { return std::string(); }

std::string shownText(const std::string& text) { return gbkOf(text); }

// _getch reads the console directly; there is no mode to switch.
void beginKeys() {}

// An arrow or function key takes two calls: the first returns 0 or 0xE0, the second the key's own
// code.
int readKey() { return _getch(); }

// A console has keys waiting, or a pipe bytes; what the C runtime has
// already buffered is not seen (the answer is then false).
bool inputWaiting() {
    if (stdinIsTerminal()) return _kbhit() != 0;
    DWORD available = 0;
    // The peek takes nothing out of the pipe. Input redirected from a file is not a pipe, so the
    // call fails and the answer is false.
    return PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr) && available > 0;
}

void endKeys() {}

void waitForKeyBeforeExit() {
    // Waits only with a console as input, so a run fed from a pipe or file ends without blocking.
    if (stdinIsTerminal()) _getch();
}

// No module is ever loaded here: the programs are built with every engine
// they have.
bool openModule(const std::string& path, Module&, std::string& why) {
    why = path + ": modules are not available on this system";
    return false;
}

ModuleFunction moduleFunction(const Module&, const std::string&, std::string& why) {
    why = "modules are not available on this system";
    return nullptr;
}

std::string programFolder() { return ""; }

}  // namespace platform

// The flag stands for the Arm v8 cryptographic extension as a group, SHA-256 instructions
// included.
bool platform::cpuHasArm64Sha2() { return IsProcessorFeaturePresent(PF_ARM_V8_CRYPTO_INSTRUCTIONS_AVAILABLE) != 0; }
