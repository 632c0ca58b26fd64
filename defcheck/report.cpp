/*
 * Carries the program's own texts, complaints and exit statuses to the standard streams. A catalog
 * message passes from WriteText through PutText into a stack buffer, and FlushText hands it to
 * WriteOrQuit, which ends the run with kStatusTrouble when the write fails. Complain and ToStderr
 * ignore the write's result instead, so a broken standard error does not stop them.
 */
#include "report.h"

#include "check_file.h"

namespace {

constexpr std::string_view kVersion = "defcheck (pelodrin-tools) 1.0.0\n";

// The program's own texts go out whole, through a buffer of their own.
struct TextBuffer {
    OsFile File;
    size_t Used;
    char Bytes[4096];
};

void FlushText(TextBuffer& buffer) {
    WriteOrQuit(buffer.File, {buffer.Bytes, buffer.Used});
    buffer.Used = 0;
}

void PutText(void* context, std::string_view bytes) {
    TextBuffer& buffer = *static_cast<TextBuffer*>(context);
    // A piece longer than the room left goes in parts: 5000 bytes into an empty buffer copy 4096,
    // flush, then copy the other 904. A buffer filled exactly waits until more bytes come or
    // WriteText ends.
    while (!bytes.empty()) {
        if (buffer.Used == sizeof buffer.Bytes) FlushText(buffer);
        size_t size = bytes.copy(buffer.Bytes + buffer.Used, sizeof buffer.Bytes - buffer.Used);
        buffer.Used += size;
        bytes.remove_prefix(size);
    }
}

void WriteText(OsFile file, Message what, std::string_view option, const MessageStyle& style) {
    TextBuffer buffer{file, 0, {}};
    WriteProgramText({PutText, &buffer}, what, option, {}, style);
    FlushText(buffer);
}

}  // namespace

FindingPrinter Printer;
MessageStyle Style;

void WriteOrQuit(OsFile file, std::string_view text) {
    if (OsWriteAll(file, text.data(), text.size()) != 0) OsExit(kStatusTrouble);
}

void ToStdout(const char* bytes, size_t size) {
    WriteOrQuit(OsStandardOutput(), {bytes, size});
}

void ToStderr(const char* bytes, size_t size) {
    OsWriteAll(OsStandardError(), bytes, size);
}

void Complain(std::string_view a, std::string_view b, std::string_view c) {
    OsFile err = OsStandardError();
    OsWriteAll(err, "defcheck: ", 10);
    OsWriteAll(err, a.data(), a.size());
    OsWriteAll(err, b.data(), b.size());
    OsWriteAll(err, c.data(), c.size());
    OsWriteAll(err, "\n", 1);
}

void ComplainOfOpen(std::string_view name, int error) {
    Complain(name, ": ", OsLastErrorText());
    // Only the two not-found errors get this advice. It goes through WriteText, so a failed write
    // here ends the run, unlike one in Complain.
    if (error == kErrorFileNotFound || error == kErrorPathNotFound) WriteText(OsStandardError(), Message::FileNotFound, {}, Style);
}

[[noreturn]] void ReportReadFailure(std::string_view name) {
    // The findings of the lines read before it go out first.
    FlushPrinter(Printer);
    Complain(name, ": ", OsLastErrorText());
    OsExit(kStatusTrouble);
}

[[noreturn]] void UsageError(Message what, std::string_view option, const MessageStyle& style) {
    WriteText(OsStandardError(), what, option, style);
    WriteText(OsStandardError(), Message::UsageTryHelp, {}, style);
    OsExit(kStatusTrouble);
}

[[noreturn]] void ShowAndExit(Message what, const MessageStyle& style) {
    if (what == Message::Version) WriteOrQuit(OsStandardOutput(), kVersion);
    WriteText(OsStandardOutput(), what, {}, style);
    OsExit(kStatusClean);
}
