#include "report.h"

#include "def_format.h"
#include "os.h"
#include "text_checks.h"

#include <cstring>

namespace {

constexpr size_t kReportBlockSize = 64 * 1024;
// The longest piece put at once: a quoted line of 80 bytes, each escaped.
constexpr size_t kMaxPieceBytes = 4 * 80 + 2;

char Block[kReportBlockSize];
size_t Used = 0;
ReportSink Sink = nullptr;
bool ShowTexts = false;
std::string_view FileName;
Tally Counts;

char* Room(size_t size) {
    if (kReportBlockSize - Used < size) FlushReports();
    return Block + Used;
}

void PutEscaped(unsigned char byte, char* out, size_t& length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out[length++] = '\\';
    switch (byte) {
    case '\t': out[length++] = 't'; return;
    case '\n': out[length++] = 'n'; return;
    case '\r': out[length++] = 'r'; return;
    case '"': case '\\': out[length++] = static_cast<char>(byte); return;
    default:
        out[length++] = 'x';
        out[length++] = kHex[byte >> 4];
        out[length++] = kHex[byte & 0xF];
    }
}

bool IsSjisKatakana(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

// One Shift-JIS character of size bytes: as the terminal shows it, raw
// where no conversion is wanted, escaped where it has no form.
void PutCharacter(const char* bytes, size_t size, char* out, size_t& length) {
    if (!ShowTexts) {
        memcpy(out + length, bytes, size);
        length += size;
        return;
    }
    size_t shown = OsShowSjisCharacter(bytes, size, out + length);
    if (shown > 0) {
        length += shown;
        return;
    }
    for (size_t at = 0; at < size; ++at) PutEscaped(static_cast<unsigned char>(bytes[at]), out, length);
}

}  // namespace

void StartReports(ReportSink sink, bool showTexts) {
    Sink = sink;
    ShowTexts = showTexts;
}

void StartFile(std::string_view name) {
    FileName = name;
    Counts = {};
}

const Tally& FileTally() {
    return Counts;
}

void CountEntry() {
    ++Counts.Entries;
}

void Put(std::string_view text) {
    while (!text.empty()) {
        size_t size = text.size() < kReportBlockSize ? text.size() : kReportBlockSize;
        memcpy(Room(size), text.data(), size);
        Used += size;
        text.remove_prefix(size);
    }
}

void PutNumber(int64_t number) {
    char* out = Room(20);
    Used += static_cast<size_t>(WriteDecimal(number, out) - out);
}

void PutQuoted(std::string_view bytes, TextForm form) {
    char* out = Room(2 * kMaxPieceBytes);
    size_t length = 0;
    out[length++] = '"';
    for (size_t at = 0; at < bytes.size() && at < 80; ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            out[length++] = static_cast<char>(byte);
        } else if (form == TextForm::Utf8 && byte >= 0x80) {
            out[length++] = static_cast<char>(byte);
        } else if (IsSjisLeadByte(byte) && at + 1 < bytes.size() &&
                   IsSjisSecondByte(static_cast<unsigned char>(bytes[at + 1]))) {
            PutCharacter(bytes.data() + at, 2, out, length);
            ++at;
        } else if (IsSjisKatakana(byte)) {
            PutCharacter(bytes.data() + at, 1, out, length);
        } else {
            PutEscaped(byte, out, length);
        }
    }
    out[length++] = '"';
    Used += length;
}

void BeginDiagnostic(Severity severity, int64_t line, int64_t column) {
    if (severity == Severity::Error) {
        ++Counts.Errors;
        if (Counts.FirstErrorLine < 0) Counts.FirstErrorLine = line;
    } else if (severity == Severity::Warning) {
        ++Counts.Warnings;
    }
    Put(FileName);
    Put(":");
    PutNumber(line);
    Put(":");
    PutNumber(column);
    Put(severity == Severity::Error ? ": error: " : severity == Severity::Warning ? ": warning: " : ": note: ");
}

void EndDiagnostic() {
    Put("\n");
}

static void PutCount(uint64_t count, std::string_view one, std::string_view many) {
    PutNumber(static_cast<int64_t>(count));
    Put(" ");
    Put(count == 1 ? one : many);
}

void PutSummary() {
    Put(FileName);
    Put(": ");
    PutCount(Counts.Entries, "entry", "entries");
    Put(", ");
    PutCount(Counts.Errors, "error", "errors");
    Put(", ");
    PutCount(Counts.Warnings, "warning", "warnings");
    Put("\n");
}

void FlushReports() {
    if (Used > 0 && Sink) Sink(Block, Used);
    Used = 0;
}
