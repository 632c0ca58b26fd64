// What the editors show beside a value line, as the check reads it: its
// field before it, and after it what def2cfg stores where that is not what
// is written, a text's bytes past those it keeps, or that def2cfg fails
// there. The language server's inlay hints and defcheck --fields show them.
#pragma once

#include "check_def.h"
#include "finding.h"

#include <cstddef>
#include <cstdint>

struct FieldHints {
    uint64_t Start;  // of the value line
    uint64_t End;    // of the value
    int64_t LineNo;  // as def2cfg counts lines
    int64_t EntryNo;
    int Field;    // kNoField: a line too many
    int FailsAs;  // the field def2cfg fails on the value as, else kNoField
    int16_t Stored;
    bool HasStored;    // an integer def2cfg stores as other than written
    bool StoredWraps;  // a decimal that does not fit 16 bits
    size_t TextBytes;  // of a text
};

FieldHints FieldHintsOf(const ValueReading& reading);

// An entry that starts again at a value def2cfg fails on (a shift of the
// kind ExtraBefore) has the lines before it as lines too many: the last
// lines values of those read before it.
void MarkExtraBefore(FieldHints* before, size_t count, int lines);

// What stands before the value line, and what after it; false where
// nothing does.
Finding FieldLabel(const FieldHints& hints);
bool AfterLabel(const FieldHints& hints, Finding& said);
