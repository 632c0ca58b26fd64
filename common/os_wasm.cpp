// WebAssembly backend of the operating-system layer, for the page in the
// browser. The page hands the bytes of a file over in memory, so there are
// no files, no console and no signals here; the character conversions are
// the browser's own (its Shift-JIS decoder), asked through the page's
// script, as a desktop system's conversion is asked on the other systems.
#include "os.h"

// The page's script: one Shift-JIS character (one or two bytes) as UTF-8 at
// out, and whole UTF-8 text as Shift-JIS; 0 and -1 for none.
extern "C" {
[[clang::import_module("page"), clang::import_name("SjisToUtf8")]] size_t PageSjisToUtf8(const char* bytes, size_t size,
                                                                                        char* out);
[[clang::import_module("page"), clang::import_name("Utf8ToSjis")]] size_t PageUtf8ToSjis(const char* text, size_t size,
                                                                                        char* out, size_t room);
}

constexpr int kNoFiles = 2;

void OsStartup() {}
void OsSetInterruptOutput(const OsInterruptOutput*) {}
void OsFlushing(bool) {}

void OsResolveName(const char* upperName, char* out) {
    while ((*out++ = *upperName++) != '\0') {}
}

OsResult OsOpenInput(const char*, bool) {
    return {0, kNoFiles};
}
OsResult OsCreate(const char*) {
    return {0, kNoFiles};
}
OsFile OsFileOf(const OsResult& opened) {
    return {static_cast<intptr_t>(opened.Value)};
}
OsResult OsRead(OsFile, void*, size_t) {
    return {0, 6};
}
int OsWriteAll(OsFile, const void*, size_t) {
    return 6;
}
OsResult OsFileSize(OsFile) {
    return {0, 6};
}
int OsClose(OsFile) {
    return 0;
}
const char* OsLastErrorText() {
    return "no files in the browser";
}

void OsWriteStdout(const void*, size_t) {}
OsFile OsStandardOutput() {
    return {1};
}
OsFile OsStandardError() {
    return {2};
}
OsFile OsStandardInput() {
    return {0};
}
void OsWidenPipe(OsFile) {}
bool OsIsTerminal(OsFile) {
    return false;
}

// The page asks for the language itself and passes it along.
bool OsUserWantsJapanese() {
    return false;
}

OsTextDisplay OsStartTextDisplay() {
    return {OsCodeset::Utf8, true, true};
}

size_t OsShowSjisCharacter(const char* bytes, size_t size, char* out) {
    return PageSjisToUtf8(bytes, size, out);
}

size_t OsUtf8ToSjis(const char* text, size_t size, char* out, size_t room) {
    return PageUtf8ToSjis(text, size, out, room);
}

bool OsStartSjisConversion() {
    return true;
}

void OsHoldInterrupts() {}

// Nothing calls it on the page's paths: the converters' loops that end a
// run are the page's own, which return.
void OsExit(int) {
    __builtin_trap();
}
