// Preloaded into a program under test: makes the Nth call of one libc file
// function fail. PELODRIN_FAULT="function:N:errno" with function one of open,
// read, write, close, fstat, fsync, link, rename. Only calls on files count, not those on standard
// input, output and error. errno 0 makes a write store half its bytes
// instead of failing.
// PELODRIN_GROW="path" appends a line to that file at the first fsync of a
// file, as another program writing to it while the run goes on would.
#include <dlfcn.h>
#include <fcntl.h>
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

Fault& TheFault() {
    static Fault fault = [] {
        Fault f;
        const char* setting = getenv("PELODRIN_FAULT");
        if (!setting) return f;
        const char* colon = strchr(setting, ':');
        if (!colon || colon - setting >= static_cast<long>(sizeof f.function)) return f;
        memcpy(f.function, setting, static_cast<size_t>(colon - setting));
        char* rest;
        f.call = strtol(colon + 1, &rest, 10);
        if (*rest == ':') f.error = static_cast<int>(strtol(rest + 1, nullptr, 10));
        return f;
    }();
    return fault;
}

// True when this call is the one to fail.
bool Strikes(const char* function, int fd) {
    Fault& fault = TheFault();
    if (fd >= 0 && fd <= 2) return false;
    if (strcmp(fault.function, function) != 0) return false;
    return ++fault.seen == fault.call;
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
        errno = TheFault().error;
        return -1;
    }
    return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (Strikes("read", fd)) {
        errno = TheFault().error;
        return -1;
    }
    return Real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (Strikes("write", fd)) {
        if (TheFault().error == 0) return real(fd, buffer, size / 2);
        errno = TheFault().error;
        return -1;
    }
    return real(fd, buffer, size);
}

int close(int fd) {
    auto real = Real<int (*)(int)>("close");
    if (Strikes("close", fd)) {
        real(fd);
        errno = TheFault().error;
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
    if (Strikes("fsync", fd)) {
        errno = TheFault().error;
        return -1;
    }
    return Real<int (*)(int)>("fsync")(fd);
}

int link(const char* from, const char* to) {
    if (Strikes("link", -1)) {
        errno = TheFault().error;
        return -1;
    }
    return Real<int (*)(const char*, const char*)>("link")(from, to);
}

int rename(const char* from, const char* to) noexcept {
    if (Strikes("rename", -1)) {
        errno = TheFault().error;
        return -1;
    }
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int fstat(int fd, struct stat* info) {
    if (Strikes("fstat", fd)) {
        errno = TheFault().error;
        return -1;
    }
    return Real<int (*)(int, struct stat*)>("fstat")(fd, info);
}

}  // extern "C"
