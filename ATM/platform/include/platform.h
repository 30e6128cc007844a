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

// A file's new content, written in full and flushed to disk beside its target
// under a temporary name of its own: "." + the target's name + "." + the
// process id and a random suffix + ".tmp", so that no two writers, in one
// process or in several, ever share one. Such a name never ends in ".txt".
struct PreparedFile {
    std::string target;
    std::string temporary;
};

// Writes `content` to a temporary file in the target's folder and flushes it
// to disk. Answers false, leaving nothing behind, on any failure, and also
// when the target exists but cannot be opened for writing (a read-only file,
// a directory).
bool prepareFile(const std::string& target, const std::string& content, PreparedFile& prepared);

// Renames the prepared file over its target and flushes the folder, so that
// the target holds its old or its new content whatever happens. Answers
// false on failure: when the rename failed, the temporary file is removed and
// the target is as it was; when only the flush of the folder failed, the
// target already holds its new content, which may not yet be on disk.
bool commitFile(const PreparedFile& prepared);

// Removes a prepared temporary file; the target is not touched.
void discardFile(const PreparedFile& prepared);

// ---- Reading small files ----

enum class SmallRead {
    ok,
    missing,     // no such file, or it cannot be opened for reading
    notRegular,  // a directory, a FIFO, a device: never opened for its content
    tooLarge,    // more than the limit
    failed,      // a read error
};

// Reads the whole of a regular file of at most `limit` bytes. Opening never
// blocks (a FIFO is refused, not waited for) and no more than `limit` + 1
// bytes are read whatever the file is.
SmallRead readSmallFile(const std::string& path, std::size_t limit, std::string& content);

// ---- The folder ----

// The names in `folder` (without "." and ".."), in no particular order.
std::vector<std::string> listFolder(const std::string& folder);

// Whether an entry of that name exists (a link is not followed).
bool exists(const std::string& path);

// Removes a file and flushes its folder, so that the removal lasts. True when
// the file is gone afterwards (also when it was never there).
bool removeFile(const std::string& path);

// ---- The bank lock ----

// An exclusive lock on a lock file, held by this process.
struct FileLock {
    std::intptr_t handle = -1;
};

// Opens the lock file `path` (creating it) and waits until this process holds
// its exclusive lock: an advisory record lock (fcntl on POSIX, which network
// file systems with lock support honour; LockFileEx on Windows). The system
// drops it when the process dies. False when the file cannot be opened or
// locked.
bool lockFile(const std::string& path, FileLock& lock);

// Releases and closes the lock; harmless when nothing is held.
void unlockFile(FileLock& lock);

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
// waiting; a stop asked for meanwhile takes effect then.
void deferStops();
void allowStops();

// ---- Console ----

// Whether standard input is an interactive terminal.
bool stdinIsTerminal();

// Leaves an empty console with the cursor in its top left corner; when
// standard output is not a console, writes a form feed to it instead.
void clearScreen();

// Writes GBK text to standard output (std::cout) and flushes it, fitted to
// the console: on POSIX converted to UTF-8 when the locale (LC_ALL, else
// LC_CTYPE, else LANG) names UTF-8, else unchanged; on Windows shown through
// the console in code page 936.
void writeOut(const std::string& gbk);

// Writes GBK text to standard error, fitted to the console like writeOut.
void writeError(const std::string& gbk);

// ---- Keys ----

// Switches the terminal on standard input to single keys without echo,
// saving its settings the first time. Typed-ahead keys are kept. Signals
// and exit restore the settings while the switch is on.
void beginKeys();

// The next key from the terminal, at once: Enter as 13, Backspace (the
// erase key or 8) as 8, the end-of-file key (Ctrl-D) as 4, every other byte
// as it comes. -1 at end of input or
// when the terminal has gone away.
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
