// The pieces of the DEF check that its files share: the place of a
// column in a value's line, a finding about a value, and the one way every
// finding goes out (through the filter of the whole file's findings).
#pragma once

#include "check_def.h"

inline FilePlace PlaceOf(const ValueLine& value, uint64_t column) {
    return {value.LineStart + column, value.LineNo, static_cast<int64_t>(column) + 1};
}

inline Finding ValueFinding(Message what, const EntryState& entry, const ValueLine& value, int field) {
    Finding finding{};
    finding.What = what;
    finding.Range = {PlaceOf(value, 0), PlaceOf(value, value.Bytes.size())};
    finding.EntryNo = entry.EntryNo;
    finding.Field = field;
    finding.Value.Assign(value.Bytes);
    return finding;
}

void Hand(DefCheck& check, const Finding& finding);
