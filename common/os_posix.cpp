// POSIX backend of the operating-system layer (Linux, macOS).
#include "os.h"
#include "text_rules.h"

#include <dirent.h>
#include <fcntl.h>
#if defined(PELODRIN_SJIS_TABLE)
#include "sjis_table.h"
#else
#include <iconv.h>
#include <langinfo.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(off_t) == 8, "large files need a 64-bit off_t");

// The system's own number behind the last failure, kept because several of them share one
// DOS-style number. A later success does not clear it.
static int LastSystemError = 0;

// Besides translating, records the number for OsLastErrorText. EEXIST becomes 5 here, so the
// functions that promise kErrorFileExists test for it before they come this way.
static int DosError(int error) {
    LastSystemError = error;
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: return 5;
    case EBADF: return 6;
    case EROFS: return 150;
    case ENXIO: case ENODEV: return 152;
    case ENOSPC: case EFBIG: case EDQUOT: return kErrorShortWrite;
    default: return 162;
    }
}

static OsResult Failed(int error) {
    return {0, DosError(error)};
}

// The handler may read this and Flushing between any two steps of the run, hence volatile. Only
// the pointer is kept: the struct and its buffer must stay alive while it is set.
static const OsInterruptOutput* volatile InterruptOutput = nullptr;
static volatile sig_atomic_t Flushing = 0;

// The new file of OsCreateTemporary while it has its own name.
static char TemporaryPath[PATH_MAX];
static volatile sig_atomic_t HasTemporary = 0;

static void RemoveTemporary() {
    if (HasTemporary) unlink(TemporaryPath);
    HasTemporary = 0;
}

// Runs on the interrupted thread: while a flush of its own is under way the
// run's bytes are already on their way out.
static void EndOnInterrupt(int) {
    RemoveTemporary();
    const OsInterruptOutput* output = InterruptOutput;
    if (output && !Flushing) OsWriteAll(output->File, output->Buffer, *output->Size);
    _exit(255);
}

// SIGTERM and SIGHUP end the run as they would have, the new file gone.
static void EndOnTermination(int signal) {
    RemoveTemporary();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OsSetInterruptOutput(const OsInterruptOutput* output) {
    InterruptOutput = output;
}

void OsFlushing(bool flushing) {
    Flushing = flushing;
}

// A standard descriptor that came closed would be reused by the first file
// opened, and the messages would land in that file.
static void KeepStandardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // open gives the lowest free descriptor, so going up from 0 fills each gap in turn: with 0
        // open and 1 closed, it returns 1. Any other result ends the attempt.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != fd) return;
    }
}

void OsStartup() {
    // Comes first, before anything in the run can open a file and be given a standard descriptor.
    KeepStandardDescriptorsOpen();
    struct sigaction action = {};
    action.sa_handler = EndOnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // A write to a pipe without a reader then fails with EPIPE, which DosError turns into 162,
    // instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // A blocked signal stays blocked across exec, so a parent that had blocked SIGINT would
    // otherwise leave Ctrl-C without effect.
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

void OsResolveName(const char* upperName, char* out) {
    size_t length = strlen(upperName);
    // out holds a usable answer from here on, so the early returns below need do nothing more.
    memcpy(out, upperName, length + 1);
    struct stat info;
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    if (lstat(upperName, &info) == 0) return;
    DIR* dir = opendir(".");
    if (!dir) return;
    int matches = 0;
    // Limits upperName to 63 bytes and its terminator. The copies below take length + 1 bytes,
    // relying on a match being as long as upperName.
    char found[64] = {};
    while (struct dirent* entry = readdir(dir)) {
        if (!SameIgnoringCase(entry->d_name, upperName)) continue;
        if (++matches == 1) memcpy(found, entry->d_name, length + 1);
    }
    closedir(dir);
    // Two candidates, such as "a.txt" and "A.txt" for "A.TXT", leave the choice open, so the
    // upper-case name stands.
    if (matches == 1) memcpy(out, found, length + 1);
}

static OsResult Opened(int fd) {
    if (fd < 0) return Failed(errno);
    return {fd, 0};
}

OsResult OsOpenInput(const char* name, bool writeAccess) {
    int fd;
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later. An open cut short by a signal is tried
    // again.
    do fd = open(name, (writeAccess ? O_RDWR : O_RDONLY) | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(errno);
    struct stat info;
    // Opening a directory for reading succeeds on POSIX, so it is turned away here with EISDIR,
    // which gives error 5. The error is held in a variable because close may change errno.
    int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error) {
        close(fd);
        return Failed(error);
    }
    return {fd, 0};
}

OsResult OsCreate(const char* name) {
    int fd;
    // O_TRUNC empties an existing file as soon as it is opened. The mode 0666 is reduced by the
    // process's umask.
    do fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return Opened(fd);
}

// The folder part of name ("." where it has none), in folder (room bytes);
// false where it does not fit.
static bool FolderOf(const char* name, char* folder, size_t room) {
    const char* slash = strrchr(name, '/');
    size_t size = !slash ? 0 : slash == name ? 1 : static_cast<size_t>(slash - name);
    if (size + 2 > room) return false;
    if (size == 0) folder[size++] = '.';
    else memcpy(folder, name, size);
    folder[size] = '\0';
    return true;
}

static bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

OsResult OsOpenToReplace(const char* name, char* target, size_t room, OsFileIdentity& identity) {
    struct stat info;
    if (lstat(name, &info) != 0) return Failed(errno);
    const char* path = name;
    char resolved[PATH_MAX];
    if (S_ISLNK(info.st_mode)) {
        if (!realpath(name, resolved)) return Failed(errno);
        path = resolved;
        if (stat(path, &info) != 0) return Failed(errno);
    }
    if (strlen(path) >= room) return Failed(ENAMETOOLONG);
    strcpy(target, path);
    if (!S_ISREG(info.st_mode)) {
        LastSystemError = EINVAL;
        return {0, kErrorNotRegular};
    }
    if (IsReadOnly(info)) {
        LastSystemError = EACCES;
        return {0, kErrorReadOnly};
    }
    // Should the name have become a FIFO since, the open does not wait for a writer.
    int fd;
    do fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(errno);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno;
        close(fd);
        if (S_ISREG(info.st_mode)) return Failed(error);
        LastSystemError = EINVAL;
        return {0, kErrorNotRegular};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), info.st_size,
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return {fd, 0};
}

// A name made of the process number and a count: a leftover of an earlier
// run, whose number was another, is passed by.
OsResult OsCreateTemporary(const char* name, char* path, size_t room) {
    char folder[PATH_MAX];
    if (!FolderOf(name, folder, sizeof folder)) return Failed(ENAMETOOLONG);
    for (unsigned count = 1; count <= 1000; ++count) {
        int size = snprintf(path, room, "%s/defcheck-fix-%ld-%u.tmp", folder, static_cast<long>(getpid()), count);
        if (size < 0 || static_cast<size_t>(size) >= room || static_cast<size_t>(size) >= sizeof TemporaryPath) {
            return Failed(ENAMETOOLONG);
        }
        // The name is known to the interrupts before the file has it: an
        // interrupt that comes meanwhile waits until the file is made.
        sigset_t all, before;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before);
        memcpy(TemporaryPath, path, static_cast<size_t>(size) + 1);
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        int error = errno;
        HasTemporary = fd >= 0;
        struct sigaction action = {};
        action.sa_handler = EndOnTermination;
        sigemptyset(&action.sa_mask);
        if (fd >= 0) sigaction(SIGTERM, &action, nullptr);
        if (fd >= 0) sigaction(SIGHUP, &action, nullptr);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (fd >= 0) return {fd, 0};
        if (error == EEXIST) continue;
        return Failed(error);
    }
    return Failed(EEXIST);
}

// The temporary name is given up before the system is asked, so that an
// interrupt never removes a name that another file may by then have.
static void ForgetTemporary(const char* name) {
    if (HasTemporary && strcmp(name, TemporaryPath) == 0) HasTemporary = 0;
}

int OsFlushToDisk(OsFile file) {
    int error;
    do error = fsync(static_cast<int>(file.Handle)) == 0 ? 0 : errno;
    while (error == EINTR);
    // A pipe or a device has nothing to flush.
    return error == 0 || error == EINVAL || error == EROFS ? 0 : DosError(error);
}

// The folder's entries reach the disk too, so that the rename holds.
static void FlushFolderOf(const char* name) {
    char folder[PATH_MAX];
    if (!FolderOf(name, folder, sizeof folder)) return;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

static bool SameFile(const struct stat& info, const OsFileIdentity& identity) {
    int64_t modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return static_cast<uint64_t>(info.st_dev) == identity.Device && static_cast<uint64_t>(info.st_ino) == identity.Node &&
           info.st_size == identity.Size && modified == identity.Modified;
}

// The owner and group first: a change of owner clears the set-user-ID bits
// that the permissions then set.
static int KeepOwnerAndMode(const char* replacement, const struct stat& info) {
    struct stat made;
    if (stat(replacement, &made) != 0) return DosError(errno);
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) && chown(replacement, info.st_uid, info.st_gid) != 0) {
        LastSystemError = errno;
        return kErrorOwner;
    }
    if (chmod(replacement, info.st_mode & 07777) != 0) return DosError(errno);
    return 0;
}

#if defined(__linux__)
static char AttributeNames[XATTR_LIST_MAX];
static char AttributeValue[XATTR_SIZE_MAX];
static char MadeValue[XATTR_SIZE_MAX];

// Every extended attribute, the access ACL among them. One the new file
// has already with the same value (a security label given by the folder)
// needs no setting, which the process may not be allowed.
static int KeepAttributes(const char* name, const char* replacement) {
    ssize_t listed = listxattr(name, AttributeNames, sizeof AttributeNames);
    if (listed < 0) return errno == ENOTSUP ? 0 : DosError(errno);
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(strlen(AttributeNames + at)) + 1) {
        const char* key = AttributeNames + at;
        ssize_t size = getxattr(name, key, AttributeValue, sizeof AttributeValue);
        if (size < 0) return DosError(errno);
        if (setxattr(replacement, key, AttributeValue, static_cast<size_t>(size), 0) == 0) continue;
        int error = errno;
        ssize_t made = getxattr(replacement, key, MadeValue, sizeof MadeValue);
        if (made != size || memcmp(MadeValue, AttributeValue, static_cast<size_t>(size)) != 0) return DosError(error);
    }
    return 0;
}
#else
static int KeepAttributes(const char*, const char*) {
    return 0;
}
#endif

// The backup is a second name of the old file (a hard link), so that name
// never goes missing; where the file system has no links, the old file is
// renamed to the backup first.
int OsReplaceKeepingBackup(const char* name, const char* replacement, const char* backup, const OsFileIdentity& identity) {
    struct stat info;
    if (stat(name, &info) != 0) return DosError(errno);
    if (int error = KeepOwnerAndMode(replacement, info)) return error;
    if (int error = KeepAttributes(name, replacement)) return error;
    // As late as can be, so that what was written while the run read and
    // mended is not lost.
    if (stat(name, &info) != 0) return DosError(errno);
    if (!SameFile(info, identity)) {
        LastSystemError = EAGAIN;
        return kErrorChanged;
    }
    bool linked = link(name, backup) == 0;
    if (!linked) {
        int error = errno;
        if (error == EEXIST) {
            LastSystemError = error;
            return kErrorFileExists;
        }
        if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP && error != EOPNOTSUPP) return DosError(error);
        if (lstat(backup, &info) == 0) {
            LastSystemError = EEXIST;
            return kErrorFileExists;
        }
        if (rename(name, backup) != 0) return DosError(errno);
    }
    ForgetTemporary(replacement);
    if (rename(replacement, name) != 0) {
        int error = errno;
        if (linked) unlink(backup);
        else rename(backup, name);
        return DosError(error);
    }
    FlushFolderOf(name);
    return 0;
}

int OsRemove(const char* name) {
    ForgetTemporary(name);
    return unlink(name) == 0 ? 0 : DosError(errno);
}

OsFile OsFileOf(const OsResult& opened) {
    return {static_cast<intptr_t>(opened.Value)};
}

OsResult OsRead(OsFile file, void* buffer, size_t size) {
    for (;;) {
        // A single read may deliver less than size, from a pipe for instance, so a short count
        // does not mean the end of the file.
        ssize_t got = read(static_cast<int>(file.Handle), buffer, size);
        if (got >= 0) return {got, 0};
        if (errno != EINTR) return Failed(errno);
    }
}

// EndOnInterrupt calls this too, so it must keep to calls that are allowed in a signal handler: no
// allocation, no stdio.
int OsWriteAll(OsFile file, const void* buffer, size_t size) {
    const char* from = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t put = write(static_cast<int>(file.Handle), from, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return DosError(errno);
        // Without this, a write that takes nothing and reports no error would repeat forever.
        if (put == 0) return kErrorShortWrite;
        // If 60 of 100 bytes are taken, the next round writes the remaining 40 from where this one
        // stopped.
        from += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

OsResult OsFileSize(OsFile file) {
    struct stat info;
    if (fstat(static_cast<int>(file.Handle), &info) != 0) return Failed(errno);
    return {info.st_size, 0};
}

int OsClose(OsFile file) {
    // A close interrupted by a signal has still released the descriptor.
    if (close(static_cast<int>(file.Handle)) != 0 && errno != EINTR) return DosError(errno);
    return 0;
}

const char* OsLastErrorText() {
    // Worth asking only right after a failure. The text may sit in storage that a later strerror
    // call reuses.
    return strerror(LastSystemError);
}

void OsWriteStdout(const void* buffer, size_t size) {
    OsWriteAll({STDOUT_FILENO}, buffer, size);
}

bool OsIsTerminal(OsFile file) {
    return isatty(static_cast<int>(file.Handle)) == 1;
}

OsFile OsStandardInput() {
    return {STDIN_FILENO};
}

void OsWidenPipe(OsFile file) {
#if defined(F_SETPIPE_SZ)
    struct stat status;
    if (fstat(static_cast<int>(file.Handle), &status) == 0 && S_ISFIFO(status.st_mode)) {
        // Asks for 1 MiB. The result is ignored: when the system refuses, the pipe keeps the size
        // it had.
        fcntl(static_cast<int>(file.Handle), F_SETPIPE_SZ, 1 << 20);
    }
#else
    (void)file;
#endif
}

OsFile OsStandardOutput() {
    return {STDOUT_FILENO};
}

OsFile OsStandardError() {
    return {STDERR_FILENO};
}

static const char* LocaleVariable(const char* name) {
    const char* value = getenv(name);
    // A variable set to the empty string counts as unset, so the search goes on to the next one.
    return value && *value ? value : nullptr;
}

static const char* FirstLocaleVariable(const char* first, const char* second, const char* third) {
    const char* value = LocaleVariable(first);
    if (!value) value = LocaleVariable(second);
    return value ? value : LocaleVariable(third);
}

static bool NamesJapanese(const char* locale) {
    // The third character must end the language code: "ja" and "ja:en" pass, "jav" does not.
    // locale must not be null.
    return locale[0] == 'j' && locale[1] == 'a' && (locale[2] == '\0' || strchr("_.@-:", locale[2]));
}

// C.UTF-8 and the like are the C locale too, with another codeset.
static bool IsCLocale(const char* locale) {
    // Null, meaning that no locale variable is set, counts as the C locale.
    return !locale || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0 || strncmp(locale, "C.", 2) == 0;
}

bool OsUserWantsJapanese() {
    const char* locale = FirstLocaleVariable("LC_ALL", "LC_MESSAGES", "LANG");
    const char* languages = LocaleVariable("LANGUAGE");
    // LANGUAGE "ja" with LANG "C" is passed over and gives false below; LANGUAGE "en:ja" with LANG
    // "ja_JP.UTF-8" gives false here, since only its beginning is examined.
    if (languages && !IsCLocale(locale)) return NamesJapanese(languages);
    return locale && NamesJapanese(locale);
}

// A codeset name in lower case without '-' and '_': "UTF-8" and "utf8" alike.
static bool SameCodeset(const char* name, size_t size, const char* plain) {
    size_t at = 0;
    for (size_t i = 0; i < size; ++i) {
        char c = name[i];
        if (c == '-' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Also stops a name longer than plain: the terminator of plain differs from the character,
        // so at never passes it.
        if (plain[at] != c) return false;
        ++at;
    }
    // Turns away a name that is only the beginning of plain, such as "utf" for "utf8".
    return plain[at] == '\0';
}

static OsCodeset CodesetNamed(const char* name, size_t size) {
    if (SameCodeset(name, size, "utf8")) return OsCodeset::Utf8;
    static constexpr const char* kSjisNames[] = {"sjis", "shiftjis", "cp932", "windows31j", "mskanji", "pck"};
    for (const char* sjis : kSjisNames) {
        if (SameCodeset(name, size, sjis)) return OsCodeset::ShiftJis;
    }
    return OsCodeset::Other;
}

// The codeset the locale's name gives ("ja_JP.SJIS", "C.UTF-8@euro"), so
// that it counts where that locale is not installed; size 0 when it names none.
static const char* CodesetInName(const char* locale, size_t* size) {
    *size = 0;
    const char* dot = locale ? strchr(locale, '.') : nullptr;
    if (!dot) return nullptr;
    ++dot;
    *size = strcspn(dot, "@");
    // "ja_JP.SJIS" gives size 4 and "C.UTF-8@euro" gives 5. The result points into locale and is
    // not terminated at size, so both must be passed on together.
    return dot;
}

#if defined(PELODRIN_SJIS_TABLE)
// A static build finds no conversion modules at run time: it carries the
// conversion, made from the build machine's.
OsTextDisplay OsStartTextDisplay() {
    size_t size;
    const char* codeset = CodesetInName(FirstLocaleVariable("LC_ALL", "LC_CTYPE", "LANG"), &size);
    // When the locale's name carries no codeset, the answer here is Other; the installed locale is
    // not asked.
    return {size ? CodesetNamed(codeset, size) : OsCodeset::Other, true, true};
}

size_t OsShowSjisCharacter(const char* bytes, size_t size, char* out) {
    return TableSjisToUtf8(bytes, size, out);
}

size_t OsUtf8ToSjis(const char* text, size_t size, char* out, size_t room) {
    return TableUtf8ToSjis(text, size, out, room);
}

bool OsStartSjisConversion() {
    return true;
}
#else
// iconv_open reports failure with this value, not with null, so it also serves as the mark for
// "not open".
static const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
static iconv_t SjisToUtf8 = kNoIconv;
static iconv_t Utf8ToSjis = kNoIconv;

// May be called repeatedly: a conversion that is open is kept, and one that failed is tried again.
static void OpenConversions() {
    if (SjisToUtf8 == kNoIconv) SjisToUtf8 = iconv_open("UTF-8", "CP932");
    if (Utf8ToSjis == kNoIconv) Utf8ToSjis = iconv_open("CP932", "UTF-8");
}

// Bytes through a conversion, whole; kOsNoConversion when some have no form
// there, are cut inside a character or do not fit.
static size_t Convert(iconv_t conversion, const char* bytes, size_t size, char* out, size_t room) {
    char* from = const_cast<char*>(bytes);
    size_t left = size;
    char* to = out;
    // Puts the conversion back in its initial state, so that nothing left by an earlier, failed
    // text affects this one.
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    // iconv moves from and to forward and lowers left and room as it goes, so on success the
    // distance from out to to is the size written.
    if (iconv(conversion, &from, &left, &to, &room) == static_cast<size_t>(-1) || left != 0) return kOsNoConversion;
    return static_cast<size_t>(to - out);
}

OsTextDisplay OsStartTextDisplay() {
    size_t size;
    const char* codeset = CodesetInName(FirstLocaleVariable("LC_ALL", "LC_CTYPE", "LANG"), &size);
    if (size == 0) {
        // A program starts in the C locale, and nl_langinfo would describe that one until
        // setlocale adopts the user's. LC_CTYPE alone is set, leaving number formats and the like
        // unchanged.
        setlocale(LC_CTYPE, "");
        codeset = nl_langinfo(CODESET);
        size = strlen(codeset);
    }
    OpenConversions();
    return {CodesetNamed(codeset, size), SjisToUtf8 != kNoIconv, Utf8ToSjis != kNoIconv};
}

size_t OsShowSjisCharacter(const char* bytes, size_t size, char* out) {
    // At most two bytes are taken, the longest Shift-JIS character; 8 is the room the caller
    // provides at out.
    size_t shown = Convert(SjisToUtf8, bytes, size < 2 ? size : 2, out, 8);
    return shown == kOsNoConversion ? 0 : shown;
}

size_t OsUtf8ToSjis(const char* text, size_t size, char* out, size_t room) {
    return Convert(Utf8ToSjis, text, size, out, room);
}

bool OsStartSjisConversion() {
    OpenConversions();
    return SjisToUtf8 != kNoIconv && Utf8ToSjis != kNoIconv;
}

#endif

void OsHoldInterrupts() {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // Blocked rather than ignored: a Ctrl-C from here on stays pending, and EndOnInterrupt does
    // not run unless the signal is unblocked again.
    sigprocmask(SIG_BLOCK, &interrupt, nullptr);
}

void OsExit(int status) {
    // Leaves without flushing stdio or running exit handlers, so buffered output must have been
    // written before the call.
    _exit(status);
}
