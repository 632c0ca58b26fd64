/*
 * Sends each call to the printer of the chosen output format and keeps the counts those printers
 * rely on. A run goes StartPrinter, then for each file StartFile, its findings and its summary,
 * and at last FinishPrinter. Calls that take printer.Out reach the GNU printer's functions of the
 * same name, chosen by the argument's type.
 */
#include "printer.h"

#include "github_printer.h"
#include "json_printer.h"
#include "sarif_printer.h"

bool FindOutputFormat(std::string_view name, OutputFormat& format) {
    // Names match exactly, case included. Without a match format keeps its old value.
    constexpr std::pair<std::string_view, OutputFormat> kNames[] = {
        {"gnu", OutputFormat::Gnu}, {"json", OutputFormat::Json}, {"sarif", OutputFormat::Sarif}, {"github", OutputFormat::Github}};
    for (const auto& [known, value] : kNames) {
        if (known != name) continue;
        format = value;
        return true;
    }
    return false;
}

void StartPrinter(FindingPrinter& printer, PrinterSink sink, const MessageStyle& style, OutputFormat format,
                  SjisConverter convert) {
    printer.Format = format;
    printer.Convert = convert;
    // Out has to be ready before the format's own start, since SarifStart already writes through
    // it and reads its language.
    StartPrinter(printer.Out, sink, style);
    if (format == OutputFormat::Json) JsonStart(printer);
    if (format == OutputFormat::Sarif) SarifStart(printer);
}

void StartFile(FindingPrinter& printer, std::string_view name, FileForm form) {
    StartFile(printer.Out, name, form);
    // Called before the count goes up, so Files is still 0 here for the first file.
    if (printer.Format == OutputFormat::Json) JsonStartFile(printer);
    ++printer.Files;
    printer.FindingsInFile = 0;
}

void PrintFinding(FindingPrinter& printer, const Finding& finding) {
    switch (printer.Format) {
    case OutputFormat::Gnu: PrintFinding(printer.Out, finding); break;
    case OutputFormat::Json: JsonFinding(printer, finding); break;
    case OutputFormat::Sarif: SarifFinding(printer, finding); break;
    case OutputFormat::Github: GithubFinding(printer, finding); break;
    }
    // Counted after printing: SarifFinding takes FindingsInAll == 0 as the sign of the first
    // result, which gets no comma.
    ++printer.FindingsInFile;
    ++printer.FindingsInAll;
}

// --fix and --diff print in the GNU form only; the command line allows no other with them.
void PrintChange(FindingPrinter& printer, const Finding& finding) {
    PrintChange(printer.Out, finding);
}

void PrintText(FindingPrinter& printer, Message what, std::string_view option, const MessageNumbers& numbers) {
    PrintText(printer.Out, what, option, numbers);
}

void PrintSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable) {
    switch (printer.Format) {
    case OutputFormat::Gnu:
    case OutputFormat::Github: PrintSummary(printer.Out, tally, mendable); break;
    case OutputFormat::Json: JsonSummary(printer, tally, mendable); break;
    case OutputFormat::Sarif: SarifSummary(printer, tally, mendable); break;
    }
}

void FinishPrinter(FindingPrinter& printer) {
    // The closing text goes into the block first, so that the flush below carries it out too.
    if (printer.Format == OutputFormat::Json) JsonFinish(printer);
    if (printer.Format == OutputFormat::Sarif) SarifFinish(printer);
    FlushPrinter(printer);
}

void FlushPrinter(FindingPrinter& printer) {
    FlushPrinter(printer.Out);
}
