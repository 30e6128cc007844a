// Everything that differs between operating systems, behind one header. One
// source per platform implements it (platform_posix.cpp here); CMake picks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// ---- Random bytes ----

// Fills `out` with `length` bytes from the operating system's random source.
// A system without one cannot make salts: the process ends with status 1.
void randomBytes(unsigned char* out, std::size_t length);

// ---- Durable file replacement ----

// A file's new content, written in full and flushed to disk under a
// temporary name the caller gives (unique to this writer), then renamed over
// its target. The temporary name lies in a folder on the target's file
// system, so that the rename is atomic.
struct PreparedFile {
    std::string target;
    std::string temporary;
};

// Writes `content` to the file `temporary` (which must not exist) and flushes
// it to disk. The temporary's folder is made when missing, with the mode and
// owner of the folder around it; a folder of that name that is not a real
// folder (a link, a file) fails. A target that exists gives its mode, owner
// and group to the new file (the owner and group when the process runs as
// root); a new target gets mode 0600 whatever the umask, and, made by root,
// the owner and group of its folder. Answers false, leaving nothing behind,
// on any failure, and also when the target exists but cannot be opened for
// writing at once (a read-only file, a directory, a FIFO that nobody reads).
bool prepareFile(const std::string& target, const std::string& temporary, const std::string& content,
                 PreparedFile& prepared);

// Renames the prepared file over its target and flushes the folder, so that
// the target holds its old or its new content whatever happens. Answers
// false on failure: when the rename failed, the temporary file is removed and
// the target is as it was; when only the flush of the folder failed, the
// target already holds its new content, which may not yet be on disk.
bool commitFile(const PreparedFile& prepared);

// Removes a prepared temporary file; the target is not touched.
void discardFile(const PreparedFile& prepared);

// Writes `content` to the new file `path` (which must not exist; a link is
// never followed), mode 0600 whatever the umask and, made by root, the owner
// and group of its folder. Nothing is flushed to disk (see syncAll), except
// where the system flushes file by file (Windows). False on failure, leaving
// nothing behind.
bool writeNewFile(const std::string& path, const std::string& content);

// Flushes to disk everything written on the file system of `folder`, and
// the folder itself: what writeNewFile wrote there, in one go.
bool syncAll(const std::string& folder);

// Renames `from` to `to` in one folder, replacing nothing that is there
// (false then), and flushes the folder. False on failure, `from` unchanged.
bool moveAside(const std::string& from, const std::string& to);

// This process's id, as the system shows it.
long processId();

// ---- Reading small files ----

enum class SmallRead {
    ok,
    missing,     // no such file
    denied,      // it exists but cannot be opened for reading
    notRegular,  // a directory, a FIFO, a device (or, when links are not
                 // followed, a symbolic link): never opened for its content
    tooLarge,    // more than the limit
    failed,      // a read error
};

// Reads the whole of a regular file of at most `limit` bytes. Opening never
// blocks (a FIFO is refused, not waited for) and no more than `limit` + 1
// bytes are read whatever the file is. With `followLinks` false a symbolic
// link is not followed but answered as notRegular.
SmallRead readSmallFile(const std::string& path, std::size_t limit, std::string& content, bool followLinks = true);

// Which file `path` names now (a link is followed), as a text of its own that
// holds no line end: the device, the file's number on it, its size and the
// moment its content was last written. A file replaced by a rename has
// another identity even when it holds the same bytes; renaming a file keeps
// its identity. Empty when the file cannot be asked.
std::string fileIdentity(const std::string& path);

// ---- The folder ----

// The names in `folder` (without "." and ".."), in no particular order.
std::vector<std::string> listFolder(const std::string& folder);

// Whether an entry of that name exists (a link is not followed).
bool exists(const std::string& path);
// The same for a mark that forbids something (a bank moved, an export not
// finished, a card kept): false only when the system says there is no such
// entry; a look-up that fails for another cause (an I/O error, no memory)
// reads as a mark there, so that a failure never lifts what it forbids.
bool mayExist(const std::string& path);

// Whether `path` is a symbolic link (on Windows, any reparse point).
bool isLink(const std::string& path);

// Whether `path` is a folder itself (a link to one is not).
bool isFolder(const std::string& path);

// Removes a file and, where the system flushes folders (POSIX), flushes its
// folder so that the removal lasts. True when the file is gone and that flush
// succeeded, or when it was never there.
bool removeFile(const std::string& path);

// ---- The bank lock ----

// An exclusive lock on a lock file, held by this process.
struct FileLock {
    std::intptr_t handle = -1;
};

// Opens the lock file `path` (creating it; made by root, it gets the owner
// and group of its folder) and waits until this process holds its exclusive
// lock: an advisory record lock (fcntl on POSIX, which network file systems
// with lock support honour; LockFileEx on Windows). The system drops it when
// the process dies. A wait longer than `noticeAfterMs` (when not negative)
// calls `notice` once and goes on waiting. False when the file cannot be
// opened or locked (a directory, a symbolic link, a file this process may
// not write).
bool lockFile(const std::string& path, FileLock& lock, int noticeAfterMs = -1, void (*notice)() = nullptr);

enum class LockTry {
    taken,   // nobody holds the lock
    busy,    // another process holds it
    failed,  // the file cannot be opened or asked
};

// Who holds the lock of `path` now, without taking it: busy with the
// holder's process id in `holder` (0 where the system does not tell),
// taken when nobody holds it (or the file does not exist), failed when the
// file cannot be opened.
LockTry lockHolder(const std::string& path, long& holder);

// Releases and closes the lock; harmless when nothing is held.
void unlockFile(FileLock& lock);

// Whether the open lock file is still the file `path` names: false once it
// was removed (its last name gone) or another file was put in its place.
// Locks held on it then exclude nobody who opens `path` afresh.
bool lockFileNamed(const FileLock& lock, const std::string& path);

// ---- Byte ranges of the bank lock ----
// One open lock file holds many exclusive locks on byte ranges (offsets
// beyond the end of the file included); a range of length 0 reaches to the
// end of any file, so that it conflicts with every other range. The ranges
// belong to this process (POSIX) or to this handle (Windows); a process
// keeps one FileLock open for all of them and never locks a range that
// overlaps one it holds.

// Opens (creating) the lock file `path` as lockFile does, locking nothing.
// False when it cannot be used (a directory, a symbolic link, not writable).
bool openLockFile(const std::string& path, FileLock& lock);

// Waits until this process holds the range exclusively; a wait longer than
// `noticeAfterMs` (when not negative) calls `notice` once and goes on
// waiting. False when the system refuses the lock.
bool lockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length, int noticeAfterMs = -1,
               void (*notice)() = nullptr);

// Takes the range without waiting: taken, busy (another process holds part
// of it) or failed.
LockTry tryLockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length);

// Releases a range this process holds (exactly as it was locked).
void unlockRange(const FileLock& lock, std::uint64_t start, std::uint64_t length);

// ---- Slots ----

// One of a few places that processes take in turn: byte `slot` of a slot
// file, locked by this process (fcntl on POSIX, LockFileEx on Windows). The
// system drops it when the process dies.
struct SlotHold {
    std::intptr_t handle = -1;
    int slot = -1;
};

// Opens the slot file `path` (creating it) and takes, without waiting, the
// first of slots 0 to count - 1 that no other process holds (`hold.slot` stays
// -1 when every one is held); `heldByOthers` counts the slots other processes
// hold. False, holding nothing, when the file cannot be opened or locked.
// A process holds one slot of a file at a time.
bool takeSlot(const std::string& path, int count, SlotHold& hold, int& heldByOthers);

// Releases the slot and closes the file; harmless when nothing is held.
void releaseSlot(SlotHold& hold);

// Holds back job-control stops (Ctrl-Z) until allowStops, so that the process
// never stops while it holds the bank lock and leaves every other machine
// waiting; a stop asked for meanwhile takes effect then. Holds nest: each
// deferStops is ended by one allowStops, and stops come back only when the
// outermost hold ends (an allowStops without a hold does nothing).
void deferStops();
void allowStops();

// ---- Modules ----

// A shared module opened at run time (dlopen on POSIX; none on Windows).
struct Module {
    void* handle = nullptr;
};
// A function of a module, cast by its caller to the type it has.
using ModuleFunction = void (*)();

// Opens the module file `path`, every symbol it needs bound at once (the
// program's own exported ones first) and its own kept to itself; it stays
// open for the life of the process. False, with the system's words in `why`,
// when it cannot be opened: no such file, not a module, a symbol missing.
bool openModule(const std::string& path, Module& module, std::string& why);

// The function `name` of an opened module; null, with the system's words in
// `why`, when it has none.
ModuleFunction moduleFunction(const Module& module, const std::string& name, std::string& why);

// The folder of the running program's own file (on Linux /proc/self/exe),
// without a separator at its end; empty when it cannot be told.
std::string programFolder();

// ---- Console ----

// The character encoding of the console: what its keys type and what the
// texts are written in.
enum class Encoding {
    utf8,
    gbk,  // GBK and its family (GB2312, GB18030): code page 936
};

// On POSIX GBK when the locale (LC_ALL, else LC_CTYPE, else LANG) names a
// character set of the GBK family, else UTF-8 (also when none of the three
// is set); on Windows the console's code page 936.
Encoding consoleEncoding();

// Whether standard input is an interactive terminal.
bool stdinIsTerminal();
// Whether standard output, and standard error, is one.
bool stdoutIsTerminal();
bool stderrIsTerminal();
// Whether standard error is the terminal of standard input or of standard
// output: what is written to it shows on the customer's screen.
bool stderrIsTheScreen();

// Whether input is already waiting, so that the next read of standard input
// would not wait: bytes typed ahead or sent down a pipe, or still in the
// buffer of standard input (std::cin shares it) other than blanks and line
// ends. False when that cannot be told: the answer only lets work be put
// off, never skipped.
bool inputWaiting();

// Leaves an empty console with the cursor in its top left corner; when
// standard output is not a console, writes a form feed to it instead.
void clearScreen();

// Writes a text (UTF-8, as every text is held) to standard output
// (std::cout) and flushes it, fitted to the console (shownText).
void writeOut(const std::string& text);

// Whether everything written to standard output so far reached it (false
// once a write failed: the output closed, a full device).
bool screenWritten();

// Makes sure the standard input, output and error are open, opening the
// null device on any that is closed, so that no file the bank opens takes
// their place (and gets the screen written into it). False when standard
// output was closed: the screen cannot be shown.
bool standardStreamsOpen();

// What the last writeOut wrote after its last line end, as written to the
// console: the prompt an entry is being typed after (empty where no entry is
// ever drawn again). Texts written before it are not part of it: an answer
// typed at a terminal ends its line with the terminal's own echo.
std::string openLine();

// A text (UTF-8) as writeOut and writeError write it to this console: as it
// is, unless the console's encoding is GBK (consoleEncoding); then in GBK,
// with "?" for a character GBK lacks (on POSIX a byte that is not UTF-8 is
// passed on as it is).
std::string shownText(const std::string& text);

// Writes a text (UTF-8) to standard error, fitted to the console like
// writeOut.
void writeError(const std::string& text);

// ---- Keys ----

// The keys readKey answers by name; every other key is its byte (0 to 255).
namespace key {
constexpr int kNone = -1;        // end of input, or the terminal has gone away
constexpr int kResumed = -2;     // the program was stopped (Ctrl-Z) and has
                                 // been continued: draw the entry again
constexpr int kEndOfInput = 4;   // the terminal's end-of-file key (Ctrl-D)
constexpr int kBackspace = 8;    // the terminal's erase key, or Ctrl-H
constexpr int kKillLine = 21;    // the terminal's kill key, or Ctrl-U: the whole entry goes
constexpr int kLineFeed = 10;
constexpr int kEnter = 13;
}  // namespace key

// Switches the terminal on standard input to single keys without echo,
// saving its settings the first time. Typed-ahead keys are kept. Signals
// and exit restore the settings while the switch is on, and a stop
// (Ctrl-Z) gives the terminal its settings back until the program continues.
void beginKeys();

// The next key from the terminal, at once: one of the names in `key` or a
// byte as it comes.
int readKey();

// Restores the terminal's saved settings. Harmless when nothing was changed
// and when called again.
void endKeys();

// The wait before a fatal exit: one key when standard input is a terminal,
// nothing otherwise.
void waitForKeyBeforeExit();

// ---- Processor ----

// Whether the processor has the ARMv8 SHA-2 instructions, as the operating
// system reports them (always false on other processors).
bool cpuHasArm64Sha2();

}  // namespace platform
