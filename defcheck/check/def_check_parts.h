// The pieces of the DEF check that its files share: the place of a
// column in a value's line, a finding about a value, and Tell, the one way
// every finding of the check goes out: through the filter of what the
// whole file's findings have said (Hand gives a finding to a sink as it is).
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

void Tell(DefCheck& check, const Finding& finding);

// Once a read of the text has failed, the check tells nothing more: what
// it told before (its findings held for their order among them) is all
// that comes out, as where a failed read ends the run at once.
inline bool ReadFailed(const DefCheck& check) {
    return check.Values.Text->Block.Failure.Error != 0;
}
