// Findings as one JSON document (docs/defcheck-findings.schema.json):
// {"version": 1, "lang": "en", "files": [{"file", "form", "findings": [...],
// "summary"}]}, a finding a line, each with the code, severity, message,
// range, notes and fixes that its GNU lines carry.
#pragma once

#include "printer.h"

// The version of the document's schema: a new field keeps it, a field
// changed or removed makes it the next.
constexpr int kJsonFindingsVersion = 1;

void JsonStart(FindingPrinter& printer);
void JsonStartFile(FindingPrinter& printer);
void JsonFinding(FindingPrinter& printer, const Finding& finding);
void JsonSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable);
void JsonFinish(FindingPrinter& printer);
