// Diagnostics in the GNU form, one a line, "FILE:LINE:COLUMN: error: ...",
// with texts from the file quoted readably. They are put together in one
// block and go out through the sink whenever it fills and at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Severity { Error, Warning, Note };

// What has been found in the file being checked.
struct Tally {
    uint64_t Entries = 0;
    uint64_t Errors = 0;
    uint64_t Warnings = 0;
    int64_t FirstErrorLine = -1;  // -1: none yet
};

// Where the finished bytes go; it does not return on a failure.
using ReportSink = void (*)(const char* bytes, size_t size);

// showTexts: the terminal is UTF-8, and Shift-JIS texts are converted for it
// (OsShowSjisCharacter).
void StartReports(ReportSink sink, bool showTexts);
// Starts the count of one file, named so in every diagnostic.
void StartFile(std::string_view name);
const Tally& FileTally();
void CountEntry();

// "NAME:LINE:COLUMN: error: ", counted; the message follows through the
// Put functions and ends with EndDiagnostic.
void BeginDiagnostic(Severity severity, int64_t line, int64_t column);
void Put(std::string_view text);
void PutNumber(int64_t number);
enum class TextForm { Sjis, Utf8 };
// The bytes in double quotes: characters as the terminal shows them, control
// bytes, quotes and bytes that are no character escaped. A text that is
// UTF-8 already goes out as it is.
void PutQuoted(std::string_view bytes, TextForm form = TextForm::Sjis);
void EndDiagnostic();

// "NAME: N entries, N errors, N warnings".
void PutSummary();
void FlushReports();
