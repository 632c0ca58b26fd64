// The check of one file, printed with its summary.
#pragma once

#include "check_def.h"
#include "console.h"
#include "finding.h"
#include "mend.h"
#include "options.h"
#include "os.h"
#include "tally.h"

#include <cstdint>

// Where a read of a checked file fails, as a failure report names it.
constexpr ErrorAddress kReadPlace{0x0003, 0x0012};
constexpr ErrorAddress kEndTestPlace{0x0003, 0x0013};

extern DefCheckRoom Room;  // the check's state and the one block every file is read in

// What a check of one file counts as it prints.
struct FileRun {
    Tally Counts;
    uint64_t Mendable = 0;
    SjisConverter Convert = nullptr;
    bool ConvertsFile = false;  // a counted fix converts the whole file from UTF-8
    // A fix that --fix makes where the bytes it deletes, which its finding
    // does not hold, hold no comment: judged on the file read again. A
    // file has one at most (the lines after the last entry).
    bool ByText = false;
    uint64_t ByTextFrom = 0;
    uint64_t ByTextTo = 0;
    // A fix that --fix makes where a check of the text without what it
    // deletes finds no errors (a Ctrl-Z removed; one a file at most),
    // which holds back the one above: checked on the file read again.
    bool ByCheck = false;
    uint64_t ByCheckFrom = 0;
    uint64_t ByCheckTo = 0;
};

void CountAndPrint(void* context, const Finding& finding);
SjisConverter Converter();
bool Failing(const Tally& tally, bool warningsAsErrors);

// "-" is standard input, as for other tools.
OsResult OpenToCheck(const char* name);

// How the reading of a file went.
enum class FileRead : uint8_t { Whole, NotOpened, Failed };

// Checks one file into the tally. A file that cannot be opened is
// complained of; of one whose reading fails, the findings before the
// failure are printed, the failure left to report (ReportReadFailure).
FileRead CheckFile(const char* name, FormOption kind, Tally& tally);
