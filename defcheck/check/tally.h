// What has been found in one file, counted as the findings go by.
#pragma once

#include "finding.h"

#include <cstdint>

struct Tally {
    uint64_t Entries = 0;
    uint64_t Errors = 0;
    uint64_t Warnings = 0;
    uint64_t Blocking = 0;  // warnings among them that count for the exit status
    int64_t FirstErrorLine = -1;  // -1: none yet
};

inline void Count(Tally& tally, const Finding& finding) {
    Severity severity = SeverityOf(finding.What);
    if (severity == Severity::Error) {
        ++tally.Errors;
        if (tally.FirstErrorLine < 0) tally.FirstErrorLine = finding.Range.Start.Line;
    } else if (severity == Severity::Warning) {
        ++tally.Warnings;
        tally.Blocking += Blocks(finding.What);
    }
}
