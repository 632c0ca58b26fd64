// The one layer that talks to the operating system. Each call returns its
// value or a DOS-style error number; nothing here reports or exits on its own
// (OsExit aside), so the callers decide where a failure goes.
//
// Error numbers, the one table of them:
//     2  file not found
//     3  path not found
//     4  too many open files
//     5  access denied
//     6  invalid handle
//    80  the file exists already
//   100  a read delivered fewer bytes than a whole entry   (block_io.h)
//   101  a write stored fewer bytes than it was given (disk full, too large)
//   150  write-protected medium
//   152  drive not ready (no such device)
//   162  any other device or system failure
//   170  not a regular file (a FIFO, a device, a folder, a socket): not mended
//   171  the file changed after it was read: not replaced
//   172  the file's owner or group cannot be given to its replacement
//   173  the file is read-only: not mended
#pragma once

#include <cstddef>
#include <cstdint>

// What ends a folder's part of a path.
#if defined(_WIN32)
constexpr const char* kOsPathSeparators = "/\\:";
#else
constexpr const char* kOsPathSeparators = "/";
#endif

struct OsFile {
    intptr_t Handle;
};

struct OsResult {
    int64_t Value;  // meaningful only when Error is 0
    int Error;
};

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorPartialRead = 100;
constexpr int kErrorShortWrite = 101;
constexpr int kErrorFileExists = 80;
constexpr int kErrorNotRegular = 170;
constexpr int kErrorChanged = 171;
constexpr int kErrorOwner = 172;
constexpr int kErrorReadOnly = 173;

// Ctrl-C ends the run at once with status 255; a broken standard output never
// ends it. Called first thing in main.
void OsStartup();

// The output whose completed bytes, the first *Size of Buffer, Ctrl-C writes
// to File before it ends the run, so that an interrupted run leaves what a
// failing one leaves. The run brackets each write of that buffer with
// OsFlushing(true) and OsFlushing(false), so that no byte goes out twice.
struct OsInterruptOutput {
    OsFile File;
    const char* Buffer;
    const volatile size_t* Size;
};
void OsSetInterruptOutput(const OsInterruptOutput* output);  // nullptr: none
void OsFlushing(bool flushing);

// Picks the name to use for one of the fixed upper-case file names: the name
// itself where it exists, else the one directory entry that differs from it
// only in letter case, else the name itself. out holds the name's length + 1.
void OsResolveName(const char* upperName, char* out);

// Opens an existing file for reading (and writing, if asked). A directory
// cannot be opened this way.
OsResult OsOpenInput(const char* name, bool writeAccess);
OsResult OsCreate(const char* name);
OsFile OsFileOf(const OsResult& opened);
// Waits until what was written to the file is on the disk.
int OsFlushToDisk(OsFile file);

// What a file is when it is read, to tell later whether it is still so.
struct OsFileIdentity {
    uint64_t Device;
    uint64_t Node;
    int64_t Size;
    int64_t Modified;  // in the system's own units
};

// Opens the file that is to be replaced by a mended one, for reading. A
// symbolic link is followed, and the path of the file it names goes to
// target (room bytes; name itself where it is no link), so that the link
// stays. Anything but a regular file is refused at once, before it is
// opened (kErrorNotRegular: a FIFO without a writer does not block), and so
// is a read-only file (kErrorReadOnly), the same on every system.
OsResult OsOpenToReplace(const char* name, char* target, size_t room, OsFileIdentity& identity);
// Creates a new file in name's folder, under a name of its own written to
// path (room bytes) that no earlier run's leftover blocks, for writing.
// Until it is renamed or removed (OsReplaceKeepingBackup, OsRemove), an
// interrupt (Ctrl-C, SIGTERM, SIGHUP, Ctrl-Break) removes it.
OsResult OsCreateTemporary(const char* name, char* path, size_t room);
// Puts the file replacement in the place of name in one step, name's own
// file then going by the name backup (which must not exist:
// kErrorFileExists). First name is checked to be the file identity tells
// (kErrorChanged where its size, time or identity differ), and replacement
// takes name's owner and group (kErrorOwner where the process may not give
// them), permissions, ACLs and extended attributes. On a failure name is
// as it was and backup is not made.
int OsReplaceKeepingBackup(const char* name, const char* replacement, const char* backup, const OsFileIdentity& identity);
int OsRemove(const char* name);

// Reads up to size bytes; 0 means end of file.
OsResult OsRead(OsFile file, void* buffer, size_t size);
// Stores all size bytes, going on after partial writes; returns an error number.
int OsWriteAll(OsFile file, const void* buffer, size_t size);
OsResult OsFileSize(OsFile file);
int OsClose(OsFile file);

// The system's own words for the failure behind the last error number an Os
// call returned.
const char* OsLastErrorText();

// Standard output: best effort, failures are ignored.
void OsWriteStdout(const void* buffer, size_t size);
// The standard output and error as files, for a program that tells their
// failures itself.
OsFile OsStandardOutput();
OsFile OsStandardError();

// Whether the user's settings ask for messages in Japanese. POSIX: the
// first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides, a value of the language "ja" (ja, ja_JP.UTF-8) meaning Japanese;
// of LANGUAGE, a list of languages, only the first counts, and it is
// ignored where the locale (LC_ALL, LC_MESSAGES, LANG) is C, POSIX or none,
// as gettext does.
// Windows: the user's interface language.
bool OsUserWantsJapanese();

// The character set that text shown to the user is taken in: the locale's
// codeset (named in LC_ALL, LC_CTYPE or LANG, else the installed locale's)
// on POSIX; on Windows the console's output code page, and for a file or
// a pipe Shift-JIS on a system whose ANSI code page is 932.
enum class OsCodeset : uint8_t { Utf8, ShiftJis, Other };

struct OsTextDisplay {
    OsCodeset Codeset;
    bool SjisToUtf8;  // OsShowSjisCharacter converts here
    bool Utf8ToSjis;  // OsUtf8ToSjis converts here
};

OsTextDisplay OsStartTextDisplay();
// Converts one Shift-JIS character (one or two bytes) into UTF-8 at out
// (room for 8 bytes) and returns its size, 0 when it has no UTF-8 form.
size_t OsShowSjisCharacter(const char* bytes, size_t size, char* out);
// Converts whole UTF-8 text into Shift-JIS (CP932) at out and returns its
// size; kOsNoConversion when some character has no Shift-JIS form, the
// text is cut inside a character or out has too little room.
constexpr size_t kOsNoConversion = SIZE_MAX;
size_t OsUtf8ToSjis(const char* text, size_t size, char* out, size_t room);
// A conversion of that form, where code takes one as a parameter (null: none
// at hand).
using SjisConverter = size_t (*)(const char* utf8, size_t size, char* out, size_t room);
// For the language server, whatever the terminal takes: opens the
// conversions between Shift-JIS (code page 932) and UTF-8 that
// OsShowSjisCharacter and OsUtf8ToSjis use, and tells whether there are any.
bool OsStartSjisConversion();
// Whether the file is a terminal (a console on Windows), where text is
// shown, not kept.
bool OsIsTerminal(OsFile file);
// Standard input as a file; on Windows its bytes come as they are, no line
// ends translated.
OsFile OsStandardInput();
// Where the file is a pipe, lets it hold more before its writer waits, so a
// long message comes in fewer pieces; nothing else changes, and nothing
// happens where the system does not allow it.
void OsWidenPipe(OsFile file);
// From here on Ctrl-C no longer interrupts the run (its last message is due).
void OsHoldInterrupts();
[[noreturn]] void OsExit(int status);
