// Findings in the GNU form, one a line, "FILE:LINE:COLUMN: error: ... [code]"
// ("FILE:ENTRY:OFFSET: ..." in a CFG file), each followed by its notes, and
// the summary of a file. They are put together in one block and go out
// through the sink whenever it fills and at the end.
#pragma once

#include "finding.h"
#include "messages.h"
#include "tally.h"

#include <cstddef>
#include <string_view>

// Where the finished bytes go; it does not return on a failure.
using PrinterSink = void (*)(const char* bytes, size_t size);

constexpr size_t kPrinterBlockSize = 64 * 1024;

// The printer: its sink, its style and the block it fills.
struct GnuPrinter {
    PrinterSink Sink = nullptr;
    MessageStyle Style;
    FileForm Form = FileForm::Def;
    size_t Used = 0;
    char Block[kPrinterBlockSize];
};

void StartPrinter(GnuPrinter& printer, PrinterSink sink, const MessageStyle& style);
// The file named so in the lines that follow, and which of the two it is.
void StartFile(GnuPrinter& printer, std::string_view name, FileForm form);
void PrintFinding(GnuPrinter& printer, const Finding& finding);
// A change --fix made, "FILE:LINE:COLUMN: fixed: ... [code]", in the words
// of the finding it mends.
void PrintChange(GnuPrinter& printer, const Finding& finding);
// What stands beside a value line, "FILE:LINE:COLUMN: before: Int1" before
// it, "FILE:LINE:COLUMN: after: → 30" after its value, in the words of the
// label.
void PrintFieldHint(GnuPrinter& printer, const FilePlace& place, bool after, const Finding& label);
// One of the program's other texts, {name} the file, {option} the option.
void PrintText(GnuPrinter& printer, Message what, std::string_view option = {}, const MessageNumbers& numbers = {});
// "NAME: N entries, N errors, N warnings", and how many of the findings
// --fix mends where any.
void PrintSummary(GnuPrinter& printer, const Tally& tally, uint64_t mendable = 0);
void FlushPrinter(GnuPrinter& printer);
// Bytes into the block as they are, for the printers of the other formats.
void PutBytes(GnuPrinter& printer, std::string_view bytes);
