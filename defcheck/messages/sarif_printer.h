// Findings as a SARIF 2.1.0 log: one run, whose tool's rules are the
// catalog's codes with their texts, and a result a finding, with its
// region, its notes as related locations and its fixes; each file's
// summary in the run's properties.
#pragma once

#include "printer.h"

void SarifStart(FindingPrinter& printer);
void SarifFinding(FindingPrinter& printer, const Finding& finding);
void SarifSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable);
void SarifFinish(FindingPrinter& printer);
