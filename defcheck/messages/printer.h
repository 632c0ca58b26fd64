// The findings printed in the format the command line asks for: each
// format is one printer file beside this one (gnu_printer, json_printer,
// sarif_printer, github_printer), all of them writing through the GNU
// printer's block and sink. The calls are those of the GNU printer.
#pragma once

#include "gnu_printer.h"
#include "mend.h"

#include <iterator>
#include <string>
#include <vector>

enum class OutputFormat : uint8_t { Gnu, Json, Sarif, Github };

// The format named so on the command line; false where none is.
bool FindOutputFormat(std::string_view name, OutputFormat& format);

struct FindingPrinter {
    OutputFormat Format = OutputFormat::Gnu;
    SjisConverter Convert = nullptr;  // what tells a fix --fix applies
    GnuPrinter Out;                   // the GNU printer, whose block the others write through too
    uint64_t Files = 0;               // files started
    uint64_t FindingsInFile = 0;
    uint64_t FindingsInAll = 0;
    uint16_t RuleIndex[std::size(kSeverities)] = {};  // SARIF: each message's rule, by its code
    std::vector<std::string> Summaries;  // SARIF: one a file, written after the results
};

void StartPrinter(FindingPrinter& printer, PrinterSink sink, const MessageStyle& style,
                  OutputFormat format = OutputFormat::Gnu, SjisConverter convert = nullptr);
void StartFile(FindingPrinter& printer, std::string_view name, FileForm form);
void PrintFinding(FindingPrinter& printer, const Finding& finding);
void PrintChange(FindingPrinter& printer, const Finding& finding);
void PrintText(FindingPrinter& printer, Message what, std::string_view option = {}, const MessageNumbers& numbers = {});
void PrintSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable = 0);
// The end of the output (a JSON or SARIF document closed), then the bytes out.
void FinishPrinter(FindingPrinter& printer);
void FlushPrinter(FindingPrinter& printer);
