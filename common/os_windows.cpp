// Windows backend of the operating-system layer, on the Win32 API alone.
#include "os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// DOS error numbers: device errors and a full disk told apart. Win32 error
// codes up to 255 are those numbers already; the device errors (write
// protected to general failure) become 150 to 162, a full disk the short
// write, and a code of 0 or past 255 a general failure (162).
DWORD LastSystemError = 0;

int DosError(DWORD error) {
    LastSystemError = error;
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
        return 150 + static_cast<int>(error - ERROR_WRITE_PROTECT);
    }
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kErrorShortWrite;
    if (error == 0 || error > 255) return 162;
    return static_cast<int>(error);
}

OsResult Failed() {
    return {0, DosError(GetLastError())};
}

HANDLE HandleOf(OsFile file) {
    return reinterpret_cast<HANDLE>(file.Handle);
}

volatile LONG InterruptsHeld = 0;

// The new file of OsCreateTemporary while it has its own name. While it
// is being made, the control handler waits to learn whether it was.
char TemporaryPath[MAX_PATH];
enum : LONG { kNoTemporary, kTemporary, kMakingTemporary };
volatile LONG HasTemporary = kNoTemporary;

void RemoveTemporary() {
    while (HasTemporary == kMakingTemporary) Sleep(1);
    if (InterlockedExchange(&HasTemporary, kNoTemporary) == kTemporary) DeleteFileA(TemporaryPath);
}
const OsInterruptOutput* volatile InterruptOutput = nullptr;

// The control handler runs on a thread of its own, beside the run: the two
// agree through FlushState which of them writes the run's buffer.
enum : LONG { kIdle, kRunFlushing, kInterrupted };
volatile LONG FlushState = kIdle;

BOOL WINAPI EndOnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        RemoveTemporary();
        return FALSE;
    }
    // Once the last message is due, the run ends by its own status.
    if (InterruptsHeld) return TRUE;
    RemoveTemporary();
    // A flush of the run's own gets a second to finish; a stuck one is cut off.
    LONG seen = kRunFlushing;
    for (int waited = 0; waited < 1000 && seen == kRunFlushing; ++waited) {
        seen = InterlockedCompareExchange(&FlushState, kInterrupted, kIdle);
        if (seen == kRunFlushing) Sleep(1);
    }
    // Only the handler that took the buffer writes it; a later Ctrl-C waits for it.
    if (seen == kInterrupted) Sleep(INFINITE);
    const OsInterruptOutput* output = InterruptOutput;
    if (seen == kIdle && output) OsWriteAll(output->File, output->Buffer, *output->Size);
    ExitProcess(255);
}

OsResult Opened(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    return {reinterpret_cast<intptr_t>(handle), 0};
}

}  // namespace

void OsStartup() {
    SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
}

void OsSetInterruptOutput(const OsInterruptOutput* output) {
    InterruptOutput = output;
}

void OsFlushing(bool flushing) {
    if (!flushing) {
        InterlockedExchange(&FlushState, kIdle);
        return;
    }
    // Once Ctrl-C has taken the buffer, the handler ends the run.
    if (InterlockedCompareExchange(&FlushState, kRunFlushing, kIdle) == kInterrupted) Sleep(INFINITE);
}

// Windows matches file names in any letter case by itself.
void OsResolveName(const char* upperName, char* out) {
    memcpy(out, upperName, strlen(upperName) + 1);
}

OsResult OsOpenInput(const char* name, bool writeAccess) {
    DWORD access = GENERIC_READ | (writeAccess ? GENERIC_WRITE : 0);
    // A directory cannot be opened this way: that fails with access denied.
    return Opened(CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

OsResult OsCreate(const char* name) {
    return Opened(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

namespace {

// The folder part of name ("." where it has none) in folder (room bytes);
// false where it does not fit.
bool FolderOf(const char* name, char* folder, size_t room) {
    const char* slash = nullptr;
    for (const char* at = name; *at; ++at) {
        if (*at == '/' || *at == '\\' || *at == ':') slash = at;
    }
    size_t size = !slash ? 0 : static_cast<size_t>(slash - name) + (*slash == ':' || slash == name ? 1 : 0);
    if (size + 2 > room) return false;
    if (size == 0) folder[size++] = '.';
    else memcpy(folder, name, size);
    folder[size] = '\0';
    return true;
}

OsFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
            static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                 info.ftLastWriteTime.dwLowDateTime)};
}

OsResult Refused(int error, DWORD systemError) {
    LastSystemError = systemError;
    return {0, error};
}

// The path of the file that name names, through any symbolic link, in
// target (room bytes): name itself where that is the same file's path.
bool FinalPath(HANDLE handle, const char* name, char* target, size_t room) {
    char final[MAX_PATH + 8], full[MAX_PATH];
    DWORD size = GetFinalPathNameByHandleA(handle, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    DWORD fullSize = GetFullPathNameA(name, sizeof full, full, nullptr);
    const char* path = final;
    // Without the "\\?\" that asks for long paths.
    if (size >= 6 && size < sizeof final && strncmp(final, "\\\\?\\", 4) == 0 && final[5] == ':') path += 4;
    bool same = size == 0 || size >= sizeof final || (fullSize > 0 && fullSize < sizeof full && lstrcmpiA(path, full) == 0);
    if (same) path = name;
    if (strlen(path) >= room) return false;
    strcpy(target, path);
    return true;
}

}  // namespace

// A FIFO of the system below (Wine's) has no attributes and opens at once
// as a pipe.
OsResult OsOpenToReplace(const char* name, char* target, size_t room, OsFileIdentity& identity) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Refused(kErrorNotRegular, ERROR_ACCESS_DENIED);
    }
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    BY_HANDLE_FILE_INFORMATION info;
    OsResult result{reinterpret_cast<intptr_t>(handle), 0};
    if (GetFileType(handle) != FILE_TYPE_DISK) result = Refused(kErrorNotRegular, ERROR_ACCESS_DENIED);
    else if (!GetFileInformationByHandle(handle, &info)) result = Failed();
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) result = Refused(kErrorNotRegular, ERROR_ACCESS_DENIED);
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) result = Refused(kErrorReadOnly, ERROR_ACCESS_DENIED);
    else if (!FinalPath(handle, name, target, room)) result = Refused(3, ERROR_FILENAME_EXCED_RANGE);
    if (result.Error) {
        CloseHandle(handle);
        return result;
    }
    identity = IdentityOf(info);
    return result;
}

// A name made of the process number and a count: a leftover of an earlier
// run, whose number was another, is passed by. Ctrl-C may delete it while
// it is open.
OsResult OsCreateTemporary(const char* name, char* path, size_t room) {
    char folder[MAX_PATH];
    if (!FolderOf(name, folder, sizeof folder)) return Refused(3, ERROR_FILENAME_EXCED_RANGE);
    for (unsigned count = 1; count <= 1000; ++count) {
        int size = snprintf(path, room, "%s\\defcheck-fix-%lu-%u.tmp", folder, GetCurrentProcessId(), count);
        if (size < 0 || static_cast<size_t>(size) >= room || static_cast<size_t>(size) >= sizeof TemporaryPath) {
            return Refused(3, ERROR_FILENAME_EXCED_RANGE);
        }
        memcpy(TemporaryPath, path, static_cast<size_t>(size) + 1);
        InterlockedExchange(&HasTemporary, kMakingTemporary);
        HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        InterlockedExchange(&HasTemporary, handle == INVALID_HANDLE_VALUE ? kNoTemporary : kTemporary);
        if (handle != INVALID_HANDLE_VALUE) return {reinterpret_cast<intptr_t>(handle), 0};
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        return {0, DosError(error)};
    }
    return Refused(kErrorFileExists, ERROR_FILE_EXISTS);
}

int OsFlushToDisk(OsFile file) {
    return FlushFileBuffers(HandleOf(file)) ? 0 : DosError(GetLastError());
}

namespace {

// The temporary name is given up before the system is asked, so that an
// interrupt never deletes a name that another file may by then have.
void ForgetTemporary(const char* name) {
    if (strcmp(name, TemporaryPath) == 0) InterlockedExchange(&HasTemporary, kNoTemporary);
}

bool StillTheFile(const char* name, const OsFileIdentity& identity) {
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool same = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    OsFileIdentity now = IdentityOf(info);
    return same && now.Device == identity.Device && now.Node == identity.Node && now.Size == identity.Size &&
           now.Modified == identity.Modified;
}

}  // namespace

// ReplaceFile keeps the old file's owner, attributes and security on the
// new one and moves the old one to the backup name; a backup that exists
// is refused first, as ReplaceFile would overwrite it.
int OsReplaceKeepingBackup(const char* name, const char* replacement, const char* backup, const OsFileIdentity& identity) {
    if (GetFileAttributesA(backup) != INVALID_FILE_ATTRIBUTES) {
        LastSystemError = ERROR_FILE_EXISTS;
        return kErrorFileExists;
    }
    if (!StillTheFile(name, identity)) {
        LastSystemError = ERROR_ACCESS_DENIED;
        return kErrorChanged;
    }
    ForgetTemporary(replacement);
    if (ReplaceFileA(name, replacement, backup, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) return 0;
    DWORD error = GetLastError();
    // The old file went to the backup name and the new one did not follow:
    // the old one goes back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExA(backup, name, MOVEFILE_WRITE_THROUGH);
    return DosError(error);
}

int OsRemove(const char* name) {
    ForgetTemporary(name);
    return DeleteFileA(name) ? 0 : DosError(GetLastError());
}

OsFile OsFileOf(const OsResult& opened) {
    return {static_cast<intptr_t>(opened.Value)};
}

OsResult OsRead(OsFile file, void* buffer, size_t size) {
    DWORD got = 0;
    if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return {0, 0};
        return Failed();
    }
    return {static_cast<int64_t>(got), 0};
}

int OsWriteAll(OsFile file, const void* buffer, size_t size) {
    const char* from = static_cast<const char*>(buffer);
    while (size > 0) {
        DWORD put = 0;
        if (!WriteFile(HandleOf(file), from, static_cast<DWORD>(size), &put, nullptr)) {
            return DosError(GetLastError());
        }
        if (put == 0) return kErrorShortWrite;
        from += put;
        size -= put;
    }
    return 0;
}

OsResult OsFileSize(OsFile file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(HandleOf(file), &size)) return Failed();
    return {size.QuadPart, 0};
}

int OsClose(OsFile file) {
    if (!CloseHandle(HandleOf(file))) return DosError(GetLastError());
    return 0;
}

void OsWriteStdout(const void* buffer, size_t size) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    OsWriteAll({reinterpret_cast<intptr_t>(out)}, buffer, size);
}

const char* OsLastErrorText() {
    static char text[256];
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                LastSystemError, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                sizeof text, nullptr);
    while (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n' || text[size - 1] == '.')) --size;
    if (size == 0) return "unknown error";
    text[size] = '\0';
    return text;
}

bool OsIsTerminal(OsFile file) {
    DWORD mode;
    return GetConsoleMode(HandleOf(file), &mode) != 0;
}

// ReadFile on the handle takes the bytes as they are, without the C
// runtime's text mode.
OsFile OsStandardInput() {
    return {reinterpret_cast<intptr_t>(GetStdHandle(STD_INPUT_HANDLE))};
}

// A pipe's size is its creator's to choose.
void OsWidenPipe(OsFile) {}

OsFile OsStandardOutput() {
    return {reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))};
}

OsFile OsStandardError() {
    return {reinterpret_cast<intptr_t>(GetStdHandle(STD_ERROR_HANDLE))};
}

bool OsUserWantsJapanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// A console shows its output code page. A file or a pipe takes the texts
// as they are, Shift-JIS bytes, and on a Japanese system (ANSI code page
// 932) the messages join them in Shift-JIS.
OsTextDisplay OsStartTextDisplay() {
    DWORD mode;
    UINT page = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) page = GetConsoleOutputCP();
    else if (GetACP() == 932) page = 932;
    OsCodeset codeset = page == CP_UTF8 ? OsCodeset::Utf8 : page == 932 ? OsCodeset::ShiftJis : OsCodeset::Other;
    return {codeset, true, true};
}

size_t OsShowSjisCharacter(const char* bytes, size_t size, char* out) {
    wchar_t wide[2];
    int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), wide, 2);
    if (units <= 0) return 0;
    int put = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, 8, nullptr, nullptr);
    return put <= 0 ? 0 : static_cast<size_t>(put);
}

// Through UTF-16; a character with no Shift-JIS form of its own (best-fit
// look-alikes count as none) fails the whole text.
size_t OsUtf8ToSjis(const char* text, size_t size, char* out, size_t room) {
    constexpr int kWideRoom = 512;
    wchar_t wide[kWideRoom];
    if (size == 0) return 0;
    if (size > static_cast<size_t>(kWideRoom)) return kOsNoConversion;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(size), wide, kWideRoom);
    if (units <= 0) return kOsNoConversion;
    BOOL lost = FALSE;
    int put = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, units, out, static_cast<int>(room), nullptr, &lost);
    return put <= 0 || lost ? kOsNoConversion : static_cast<size_t>(put);
}

bool OsStartSjisConversion() {
    return true;
}


void OsHoldInterrupts() {
    InterruptsHeld = 1;
}

void OsExit(int status) {
    ExitProcess(static_cast<UINT>(status));
}
