// Preloaded into a program under test: makes the Nth call of one libc file
// function fail. PELODRIN_FAULT="function:N:errno" with function one of open,
// read, write, close, fstat, fsync, link, rename; N 0 fails every call, as
// on a file system without that operation; several faults are separated by
// commas ("link:0:1,rename:1:5"). Only calls on files count, not those on
// standard input, output and error. errno 0 makes a write store half its
// bytes instead of failing.
//
// PELODRIN_STOP="fsync:N:note" stops the program (SIGSTOP) at its Nth fsync,
// before the flush, once it has written the path of what it flushes to the
// file named note: the test looks at the folder while the program waits, then
// lets it go on (SIGCONT).
//
// PELODRIN_GROW="path" appends a line to that file at the first fsync of a
// file, as another program writing to it while the run goes on would.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char function[8] = {};
    long call = 0;
    int error = 0;
    long seen = 0;
};

constexpr int kMaxFaults = 4;

struct Faults {
    Fault list[kMaxFaults];
    int count = 0;
    int error = 0;  // the errno of the fault that struck last
};

// One "function:N:errno" from text, up to its end or a comma; false when
// it names no function that fits.
bool ParseFault(const char* text, Fault& f) {
    const char* colon = strchr(text, ':');
    if (!colon || colon - text >= static_cast<long>(sizeof f.function)) return false;
    memcpy(f.function, text, static_cast<size_t>(colon - text));
    char* rest;
    f.call = strtol(colon + 1, &rest, 10);
    if (*rest == ':') f.error = static_cast<int>(strtol(rest + 1, nullptr, 10));
    return true;
}

Faults& TheFaults() {
    static Faults faults = [] {
        Faults all;
        const char* setting = getenv("PELODRIN_FAULT");
        while (setting && *setting && all.count < kMaxFaults) {
            if (ParseFault(setting, all.list[all.count])) ++all.count;
            setting = strchr(setting, ',');
            if (setting) ++setting;
        }
        return all;
    }();
    return faults;
}

// True when this call is one to fail; its errno is then TheFaults().error.
bool Strikes(const char* function, int fd) {
    if (fd >= 0 && fd <= 2) return false;
    Faults& faults = TheFaults();
    for (int i = 0; i < faults.count; ++i) {
        Fault& fault = faults.list[i];
        if (strcmp(fault.function, function) != 0) continue;
        ++fault.seen;
        if (fault.call == 0 || fault.seen == fault.call) {
            faults.error = fault.error;
            return true;
        }
    }
    return false;
}

int StruckError() {
    return TheFaults().error;
}

// PELODRIN_STOP's fsync: notes the path of what descriptor fd names, then
// stops the program until it is told to go on.
void StopAtFsync(int fd) {
    static long seen = 0;
    const char* setting = getenv("PELODRIN_STOP");
    if (!setting || strncmp(setting, "fsync:", 6) != 0) return;
    char* rest;
    long call = strtol(setting + 6, &rest, 10);
    if (*rest != ':' || ++seen != call) return;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t size = readlink(link, path, sizeof path - 1);
    if (size < 0) size = 0;
    path[size++] = '\n';
    FILE* note = fopen(rest + 1, "w");
    if (!note) return;
    fwrite(path, 1, static_cast<size_t>(size), note);
    fclose(note);
    raise(SIGSTOP);
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (Strikes("open", -1)) {
        errno = StruckError();
        return -1;
    }
    return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (Strikes("read", fd)) {
        errno = StruckError();
        return -1;
    }
    return Real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (Strikes("write", fd)) {
        if (StruckError() == 0) return real(fd, buffer, size / 2);
        errno = StruckError();
        return -1;
    }
    return real(fd, buffer, size);
}

int close(int fd) {
    auto real = Real<int (*)(int)>("close");
    if (Strikes("close", fd)) {
        real(fd);
        errno = StruckError();
        return -1;
    }
    return real(fd);
}

// Once, with the real calls, not through this shim's own.
static void GrowOnce() {
    static bool grown = false;
    const char* path = getenv("PELODRIN_GROW");
    if (grown || !path) return;
    grown = true;
    int fd = Real<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_APPEND);
    if (fd < 0) return;
    static const char kLine[] = "; written meanwhile\r\n";
    Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, kLine, sizeof kLine - 1);
    Real<int (*)(int)>("close")(fd);
}

int fsync(int fd) {
    if (fd > 2) GrowOnce();
    StopAtFsync(fd);
    if (Strikes("fsync", fd)) {
        errno = StruckError();
        return -1;
    }
    return Real<int (*)(int)>("fsync")(fd);
}

int link(const char* from, const char* to) {
    if (Strikes("link", -1)) {
        errno = StruckError();
        return -1;
    }
    return Real<int (*)(const char*, const char*)>("link")(from, to);
}

int rename(const char* from, const char* to) noexcept {
    if (Strikes("rename", -1)) {
        errno = StruckError();
        return -1;
    }
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int fstat(int fd, struct stat* info) {
    if (Strikes("fstat", fd)) {
        errno = StruckError();
        return -1;
    }
    return Real<int (*)(int, struct stat*)>("fstat")(fd, info);
}

}  // extern "C"
