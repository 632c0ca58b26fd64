// What defcheck's command line tells the user: the exit statuses, the
// printer of the findings, the program's own texts and its complaints on
// standard error.
#pragma once

#include "console.h"
#include "messages.h"
#include "os.h"
#include "printer.h"

#include <cstddef>
#include <string_view>

constexpr int kStatusClean = 0;
constexpr int kStatusFindings = 1;
constexpr int kStatusTrouble = 2;  // a file that cannot be read, a wrong command line, a broken output

extern FindingPrinter Printer;
extern MessageStyle Style;

void WriteOrQuit(OsFile file, std::string_view text);
void ToStdout(const char* bytes, size_t size);
void ToStderr(const char* bytes, size_t size);

// "defcheck: " and the pieces, on standard error.
void Complain(std::string_view a, std::string_view b = {}, std::string_view c = {});
// That a file cannot be opened, with the system's reason, and what to do
// where it is not there.
void ComplainOfOpen(std::string_view name, int error);

// That a file's reading failed, with the system's reason; the run ends
// there, the findings printed so far out first.
[[noreturn]] void ReportReadFailure(std::string_view name);

[[noreturn]] void UsageError(Message what, std::string_view option, const MessageStyle& style);
[[noreturn]] void ShowAndExit(Message what, const MessageStyle& style);
