// The platform layer on Linux and other POSIX systems: termios for keys,
// getrandom for salts, rename and fsync for durable files, iconv for GBK
// consoles.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "fileCalls.h"
#include "platform.h"

namespace platform {
namespace {

// ---- Terminal state ----

struct termios g_saved;
volatile sig_atomic_t g_haveSaved = 0;
volatile sig_atomic_t g_keysOn = 0;
// Set when the program continues after a stop that came while keys were
// read; readKey answers key::kResumed once.
volatile sig_atomic_t g_resumed = 0;
// What writeOut wrote after its last line end.
std::string g_openLine;
unsigned char g_eraseKey = 127;
unsigned char g_killKey = 21;
unsigned char g_endKey = 4;

void restoreTerminal() {
    if (g_keysOn) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        g_keysOn = 0;
    }
}

// Restores the terminal, then dies of the same signal with its default action.
void onFatalSignal(int sig) {
    int savedErrno = errno;
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

struct termios g_keyMode;

// Ctrl-Z while keys are read: the terminal gets its own settings back while
// the program is stopped, and single keys again when it continues.
void onStop(int sig) {
    int savedErrno = errno;
    const bool keysWereOn = g_keysOn;
    restoreTerminal();
    signal(sig, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);
    // Continued.
    signal(sig, onStop);
    if (keysWereOn) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_keyMode);
        g_keysOn = 1;
        g_resumed = 1;
    }
    errno = savedErrno;
}

void saveTerminalOnce() {
    if (g_haveSaved) return;
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    if (g_saved.c_cc[VERASE] != _POSIX_VDISABLE) g_eraseKey = g_saved.c_cc[VERASE];
    if (g_saved.c_cc[VEOF] != _POSIX_VDISABLE) g_endKey = g_saved.c_cc[VEOF];
    if (g_saved.c_cc[VKILL] != _POSIX_VDISABLE) g_killKey = g_saved.c_cc[VKILL];
    g_haveSaved = 1;
    std::atexit(restoreTerminal);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    struct sigaction old;
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) signal(SIGTSTP, onStop);
}

// ---- Files ----

bool writeAll(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = fileCalls::writeFile(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Runs as root: files it makes or rewrites are given their rightful owner.
bool isRoot() { return geteuid() == 0; }

// The temporary's folder, made when missing with the mode and owner of the
// folder around it. False when it cannot be made or is not a real folder.
bool makeTemporaryFolder(const std::string& folder) {
    struct stat info;
    if (lstat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    struct stat outer;
    if (stat(folderOf(folder).c_str(), &outer) != 0) return false;
    if (mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (isRoot() && lchown(folder.c_str(), outer.st_uid, outer.st_gid) != 0) return false;
    return chmod(folder.c_str(), outer.st_mode & 07777) == 0;
}

bool syncFolder(const std::string& folder) {
    int fd = fileCalls::openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = fileCalls::syncFile(fd) == 0;
    fileCalls::closeFile(fd);
    return ok;
}

// ---- Console text ----

// The character set of the locale's name: the part between "." and "@"
// ("zh_CN.GB18030@x" names GB18030). A name without one ("zh_CN", "C") has
// the character set the system gives that locale, none when it has no such
// locale.
std::string codesetOf(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot != nullptr) {
        const char* at = std::strchr(dot, '@');
        return std::string(dot + 1, at == nullptr ? std::strlen(dot + 1) : static_cast<std::size_t>(at - dot - 1));
    }
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::string();
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

// The texts are UTF-8; they are converted to GBK only when the locale's
// character set is of the GBK family (GBK, GB2312 and its EUC-CN form,
// GB18030), for a GBK terminal. Every other locale, "C" and "POSIX" and
// none at all included, gets UTF-8, as today's terminals take. The first of
// LC_ALL, LC_CTYPE and LANG that is set decides.
bool localeIsGbk() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string codeset;
        for (const char c : codesetOf(value)) {
            if (c != '-' && c != '_') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return codeset == "gbk" || codeset == "gb2312" || codeset == "euccn" || codeset == "gb18030";
    }
    return false;
}

// The bytes of the UTF-8 character that begins `text`, when it is a whole
// one; 0 otherwise.
std::size_t utf8Length(const char* text, std::size_t left) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4                ? 4
                                                                             : 0;
    if (length == 0 || length > left) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0;
    }
    return length;
}

// A UTF-8 text in GBK, for a GBK console: a character GBK lacks becomes "?",
// and a byte that does not belong to a UTF-8 character (a name in another
// encoding) is passed on as it is.
std::string utf8ToGbk(const std::string& text) {
    static iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return text;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::string in = text;
    char* inPtr = &in[0];
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t r = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            const std::size_t length = utf8Length(inPtr, inLeft);
            out += length == 0 ? *inPtr : '?';
            const std::size_t skip = length == 0 ? 1 : length;
            inPtr += skip;
            inLeft -= skip;
        }
    }
    return out;
}

}  // namespace

void randomBytes(unsigned char* out, std::size_t length) {
    while (length > 0) {
        ssize_t n = getrandom(out, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fputs("no random source for the password salt\n", stderr);
            std::exit(1);
        }
        out += n;
        length -= static_cast<std::size_t>(n);
    }
}

bool prepareFile(const std::string& target, const std::string& temporary, const std::string& content,
                 PreparedFile& prepared) {
    // A write beyond a file-size limit fails like any other write (and takes
    // the fatal path with its message) instead of killing the process.
    static const bool sizeSignalIgnored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)sizeSignalIgnored;
    // A new file is the owner's alone; a replaced one keeps mode, owner and group.
    struct stat owner;
    mode_t mode = 0600;
    if (stat(target.c_str(), &owner) == 0) {
        // The target must be writable as it stands, as if it were rewritten in
        // place. The probe never waits: a FIFO that nobody reads fails it
        // rather than hanging the writer with its locks held.
        int probe = fileCalls::openFile(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
        if (probe < 0) return false;
        fileCalls::closeFile(probe);
        mode = owner.st_mode & 07777;
    } else if (stat(folderOf(target).c_str(), &owner) != 0) {
        return false;
    }
    if (!makeTemporaryFolder(folderOf(temporary))) return false;
    prepared.target = target;
    prepared.temporary = temporary;
    // The name is this writer's own; an existing file of that name is never followed.
    int fd = fileCalls::openFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = (!isRoot() || fchown(fd, owner.st_uid, owner.st_gid) == 0) && fchmod(fd, mode) == 0 &&
              writeAll(fd, content) && fileCalls::syncFile(fd) == 0;
    if (fileCalls::closeFile(fd) != 0) ok = false;
    if (!ok) fileCalls::unlinkFile(temporary.c_str());
    return ok;
}

bool writeNewFile(const std::string& path, const std::string& content) {
    struct stat folder;
    if (stat(folderOf(path).c_str(), &folder) != 0) return false;
    int fd = fileCalls::openFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = (!isRoot() || fchown(fd, folder.st_uid, folder.st_gid) == 0) && fchmod(fd, 0600) == 0 &&
              writeAll(fd, content);
    if (fileCalls::closeFile(fd) != 0) ok = false;
    if (!ok) fileCalls::unlinkFile(path.c_str());
    return ok;
}

bool syncAll(const std::string& folder) {
    int fd = fileCalls::openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
#ifdef __linux__
    // One flush of the whole file system instead of one per file.
    bool ok = syncfs(fd) == 0;
#else
    sync();
    bool ok = true;
#endif
    ok = fileCalls::syncFile(fd) == 0 && ok;
    fileCalls::closeFile(fd);
    return ok;
}

bool commitFile(const PreparedFile& prepared) {
    if (fileCalls::renameFile(prepared.temporary.c_str(), prepared.target.c_str()) != 0) {
        fileCalls::unlinkFile(prepared.temporary.c_str());
        return false;
    }
    return syncFolder(folderOf(prepared.target));
}

void discardFile(const PreparedFile& prepared) { fileCalls::unlinkFile(prepared.temporary.c_str()); }

bool moveAside(const std::string& from, const std::string& to) {
    // A hard link never replaces what is there; then the old name goes.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    if (fileCalls::unlinkFile(from.c_str()) != 0) {
        fileCalls::unlinkFile(to.c_str());
        return false;
    }
    return syncFolder(folderOf(from));
}

long processId() { return static_cast<long>(getpid()); }

SmallRead readSmallFile(const std::string& path, std::size_t limit, std::string& content, bool followLinks) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT) return SmallRead::missing;
        return errno == ELOOP || errno == EISDIR ? SmallRead::notRegular : SmallRead::denied;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return SmallRead::failed;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return SmallRead::notRegular;
    }
    std::string text;
    char buffer[1024];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return SmallRead::failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > limit) {
            close(fd);
            return SmallRead::tooLarge;
        }
    }
    close(fd);
    content = text;
    return SmallRead::ok;
}

std::string fileIdentity(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::string();
    return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino)) + ":" +
           std::to_string(static_cast<long long>(info.st_size)) + ":" +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = fileCalls::openFolder(folder.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool mayExist(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool isLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool removeFile(const std::string& path) {
    if (fileCalls::unlinkFile(path.c_str()) != 0) return errno == ENOENT;
    // A removal the folder flush did not make last is not reported done: a
    // transfer's intent record that came back after a power loss would be
    // replayed over later postings.
    return syncFolder(folderOf(path));
}

namespace {

// Opens the lock file for locking, creating it; -1 on failure.
int openLockDescriptor(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info, folder;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    // Made by root: the machines, running as the folder's owner, must open it too.
    if (isRoot() && info.st_uid == 0 && stat(folderOf(path).c_str(), &folder) == 0 && folder.st_uid != 0) {
        if (fchown(fd, folder.st_uid, folder.st_gid) != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

struct flock byteRange(short type, std::uint64_t start, std::uint64_t length) {
    struct flock request;
    std::memset(&request, 0, sizeof request);
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(start);
    request.l_len = static_cast<off_t>(length);  // 0: to the end of any file
    return request;
}

struct flock wholeFile(short type) { return byteRange(type, 0, 0); }

volatile sig_atomic_t g_waitedLong = 0;

void onLongWait(int) { g_waitedLong = 1; }

// Waits for the lock on `fd`; with a notice, a timer interrupts the wait once
// after `noticeAfterMs`, the notice is given and the wait goes on.
bool waitForLock(int fd, struct flock request, int noticeAfterMs, void (*notice)()) {
    if (fcntl(fd, F_SETLK, &request) == 0) return true;
    if (errno != EACCES && errno != EAGAIN) return false;
    struct sigaction alarmAction, oldAction;
    const bool timed = notice != nullptr && noticeAfterMs >= 0;
    if (timed) {
        std::memset(&alarmAction, 0, sizeof alarmAction);
        alarmAction.sa_handler = onLongWait;  // no SA_RESTART: the wait is interrupted
        sigemptyset(&alarmAction.sa_mask);
        g_waitedLong = 0;
        sigaction(SIGALRM, &alarmAction, &oldAction);
        struct itimerval once;
        std::memset(&once, 0, sizeof once);
        once.it_value.tv_sec = noticeAfterMs / 1000;
        once.it_value.tv_usec = (noticeAfterMs % 1000) * 1000;
        setitimer(ITIMER_REAL, &once, nullptr);
    }
    bool noticed = false, locked = false;
    for (;;) {
        if (fcntl(fd, F_SETLKW, &request) == 0) {
            locked = true;
            break;
        }
        if (errno != EINTR) break;
        if (g_waitedLong && !noticed) {
            noticed = true;
            notice();
        }
    }
    if (timed) {
        struct itimerval off;
        std::memset(&off, 0, sizeof off);
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &oldAction, nullptr);
    }
    return locked;
}

}  // namespace

bool openLockFile(const std::string& path, FileLock& lock) {
    int fd = openLockDescriptor(path);
    if (fd < 0) return false;
    lock.handle = fd;
    return true;
}

bool lockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length, int noticeAfterMs, void (*notice)()) {
    return waitForLock(static_cast<int>(lock.handle), byteRange(F_WRLCK, start, length), noticeAfterMs, notice);
}

LockTry tryLockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length) {
    struct flock request = byteRange(F_WRLCK, start, length);
    for (;;) {
        if (fcntl(static_cast<int>(lock.handle), F_SETLK, &request) == 0) return LockTry::taken;
        if (errno == EACCES || errno == EAGAIN) return LockTry::busy;
        if (errno != EINTR) return LockTry::failed;
    }
}

void unlockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length) {
    struct flock request = byteRange(F_UNLCK, start, length);
    while (fcntl(static_cast<int>(lock.handle), F_SETLK, &request) != 0 && errno == EINTR) {
    }
}

bool lockFile(const std::string& path, FileLock& lock, int noticeAfterMs, void (*notice)()) {
    int fd = openLockDescriptor(path);
    if (fd < 0) return false;
    if (!waitForLock(fd, wholeFile(F_WRLCK), noticeAfterMs, notice)) {
        close(fd);
        return false;
    }
    lock.handle = fd;
    return true;
}

LockTry lockHolder(const std::string& path, long& holder) {
    holder = 0;
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LockTry::taken : LockTry::failed;
    struct stat info;
    struct flock request = wholeFile(F_WRLCK);
    const bool asked = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fcntl(fd, F_GETLK, &request) == 0;
    close(fd);
    if (!asked) return LockTry::failed;
    if (request.l_type == F_UNLCK) return LockTry::taken;
    holder = static_cast<long>(request.l_pid);
    return LockTry::busy;
}

namespace {
// Locks (F_WRLCK) or unlocks (F_UNLCK) one byte without waiting: 0, or -1
// with errno set.
int lockByte(int fd, int byte, short type) {
    struct flock request;
    std::memset(&request, 0, sizeof request);
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    for (;;) {
        if (fcntl(fd, F_SETLK, &request) == 0) return 0;
        if (errno != EINTR) return -1;
    }
}
}  // namespace

bool takeSlot(const std::string& path, int count, SlotHold& hold, int& heldByOthers) {
    hold = SlotHold();
    heldByOthers = 0;
    // A slot file is a bank file like the others: a new one is 0600 whatever
    // the umask and, made by root, the folder's owner's, so that a machine of
    // that owner can still take its slots after root's machine has gone.
    bool made = true;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) return false;
    struct stat info, folder;
    bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (usable && made) {
        usable = fchmod(fd, 0600) == 0;
        if (usable && isRoot() && stat(folderOf(path).c_str(), &folder) == 0 && folder.st_uid != 0) {
            usable = fchown(fd, folder.st_uid, folder.st_gid) == 0;
        }
    }
    if (!usable) {
        close(fd);
        return false;
    }
    for (int byte = 0; byte < count; ++byte) {
        if (lockByte(fd, byte, F_WRLCK) != 0) {
            if (errno != EACCES && errno != EAGAIN) {
                close(fd);
                return false;
            }
            ++heldByOthers;
        } else if (hold.slot < 0) {
            hold.slot = byte;
        } else {
            lockByte(fd, byte, F_UNLCK);
        }
    }
    hold.handle = fd;
    return true;
}

void releaseSlot(SlotHold& hold) {
    if (hold.handle < 0) return;
    // Closing the descriptor drops the lock.
    close(static_cast<int>(hold.handle));
    hold = SlotHold();
}

namespace {
void changeStops(int how) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    sigaddset(&stops, SIGTTIN);
    sigaddset(&stops, SIGTTOU);
    sigprocmask(how, &stops, nullptr);
}

// Holds nest (a lock taken inside a password check): stops come back only
// when the outermost hold ends.
int g_stopHolds = 0;
}  // namespace

void deferStops() {
    if (g_stopHolds++ == 0) changeStops(SIG_BLOCK);
}

void allowStops() {
    if (g_stopHolds > 0 && --g_stopHolds == 0) changeStops(SIG_UNBLOCK);
}

bool lockFileNamed(const FileLock& lock, const std::string& path) {
    struct stat held, named;
    // The file stays allocated while it is open, so that a new file at the
    // path has another number even once the old has no name left.
    if (fstat(static_cast<int>(lock.handle), &held) != 0) return false;
    if (lstat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void unlockFile(FileLock& lock) {
    if (lock.handle < 0) return;
    // Closing the descriptor drops the record lock.
    close(static_cast<int>(lock.handle));
    lock.handle = -1;
}

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool stderrIsTheScreen() {
    struct stat error;
    if (!stderrIsTerminal() || fstat(STDERR_FILENO, &error) != 0) return false;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        struct stat other;
        if (isatty(fd) == 1 && fstat(fd, &other) == 0 && other.st_rdev == error.st_rdev) return true;
    }
    return false;
}

void clearScreen() {
    // Cursor home and erase display; no shell is run.
    std::cout << (stdoutIsTerminal() ? "\x1b[H\x1b[2J" : "\f");
    std::cout.flush();
}

bool screenWritten() { return std::cout.good(); }

bool standardStreamsOpen() {
    bool outputOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputOpen = false;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
    return outputOpen;
}

Encoding consoleEncoding() { return localeIsGbk() ? Encoding::gbk : Encoding::utf8; }

void writeOut(const std::string& text) {
    const std::string shown = shownText(text);
    const std::string::size_type lineEnd = shown.rfind('\n');
    // Each text is written after an answer that ended the line on the
    // screen (a word typed at a prompt ends with the terminal's own echo of
    // Enter): what is open is only the last text's end.
    g_openLine = lineEnd == std::string::npos ? shown : shown.substr(lineEnd + 1);
    std::cout << shown;
    std::cout.flush();
}

std::string openLine() { return g_openLine; }

std::string shownText(const std::string& text) { return localeIsGbk() ? utf8ToGbk(text) : text; }

void writeError(const std::string& text) {
    std::cout.flush();
    std::cerr << shownText(text);
    std::cerr.flush();
}

namespace {

// Keys typed ahead of the entry that standard input's buffer (std::cin
// shares it) had already taken from the terminal: the lines after the one
// being answered, typed while the terminal sent single keys (a shell's line
// editor, before the program started) and handed over as one chunk when it
// went back to whole lines. readKey answers them first, in order, and
// endKeys gives back to the buffer those no entry took.
std::string g_aheadKeys;

// glibc's flag of a FILE reading from its pushback area (libio's
// _IO_IN_BACKUP) rather than from its buffer: the buffer is then left alone.
constexpr int kReadingPushback = 0x100;
bool inPushback(FILE* file) { return (file->_flags & kReadingPushback) != 0; }

// Takes out of standard input's buffer what follows the first line end in it
// (the end of the line being answered stays, for the formatted reads).
void takeLaterLines() {
    if (inPushback(stdin)) return;
    char* const from = stdin->_IO_read_ptr;
    char* const end = stdin->_IO_read_end;
    if (from == nullptr || from >= end) return;
    char* later = from;
    while (later < end && *later != '\r' && *later != '\n') ++later;
    if (later == end) return;
    if (*later++ == '\r' && later < end && *later == '\n') ++later;
    g_aheadKeys.append(later, end);
    stdin->_IO_read_end = later;
}

// Appends the keys no entry took back to standard input's buffer, after what
// the formatted reads have still to take; what does not fit stays for the
// next entry.
void giveBackKeys() {
    if (g_aheadKeys.empty() || inPushback(stdin) || stdin->_IO_buf_base == nullptr) return;
    char* const base = stdin->_IO_buf_base;
    const std::size_t held = static_cast<std::size_t>(stdin->_IO_read_end - stdin->_IO_read_ptr);
    const std::size_t room = static_cast<std::size_t>(stdin->_IO_buf_end - base) - held;
    const std::size_t given = std::min(room, g_aheadKeys.size());
    std::memmove(base, stdin->_IO_read_ptr, held);
    std::memcpy(base + held, g_aheadKeys.data(), given);
    stdin->_IO_read_base = base;
    stdin->_IO_read_ptr = base;
    stdin->_IO_read_end = base + held + given;
    g_aheadKeys.erase(0, given);
}

}  // namespace

void beginKeys() {
    takeLaterLines();
    saveTerminalOnce();
    if (!g_haveSaved) return;
    struct termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_keyMode = raw;
    g_keysOn = 1;
    // A stop before this entry began needs no drawing again: its prompt is new.
    g_resumed = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

int readKey() {
    unsigned char byte = 0;
    const bool ahead = !g_aheadKeys.empty();
    if (ahead) {
        byte = static_cast<unsigned char>(g_aheadKeys[0]);
        g_aheadKeys.erase(0, 1);
    }
    while (!ahead) {
        // Ctrl-Z is held back from the test of g_resumed until the wait has
        // begun (ppoll lets it through atomically), so that a stop and
        // continue in between is never missed; ppoll, unlike read, is never
        // restarted after a signal handler, so it is noticed before the next
        // key.
        sigset_t stop, before;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        sigprocmask(SIG_BLOCK, &stop, &before);
        if (g_resumed) {
            g_resumed = 0;
            sigprocmask(SIG_SETMASK, &before, nullptr);
            return key::kResumed;
        }
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&input, 1, nullptr, &before);
        const int pollErrno = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (ready < 0) {
            if (pollErrno == EINTR) continue;
            return key::kNone;
        }
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return key::kNone;
    }
    if (byte == g_eraseKey || byte == key::kBackspace) return key::kBackspace;
    if (byte == g_killKey || byte == key::kKillLine) return key::kKillLine;
    if (byte == g_endKey) return key::kEndOfInput;
    return byte;
}

void endKeys() {
    restoreTerminal();
    giveBackKeys();
}

bool inputWaiting() {
    if (!g_aheadKeys.empty()) return true;
    // glibc's FILE: the bytes read ahead into standard input's buffer. The
    // line end left after the last answer is not one that waits.
    for (const char* at = stdin->_IO_read_ptr; at && at < stdin->_IO_read_end; ++at) {
        if (!std::isspace(static_cast<unsigned char>(*at))) return true;
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void waitForKeyBeforeExit() {
    if (!stdinIsTerminal()) return;
    beginKeys();
    while (readKey() == key::kResumed) {
    }
    endKeys();
}

}  // namespace platform

// The hardware capabilities of 64-bit ARM Linux; other systems answer no.
#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>

bool platform::cpuHasArm64Sha2() { return (getauxval(AT_HWCAP) & HWCAP_SHA2) != 0; }
#else
bool platform::cpuHasArm64Sha2() { return false; }
#endif
