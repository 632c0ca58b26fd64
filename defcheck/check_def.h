// The check of a DEF text: it is read by the same line and value rules as
// def2cfg reads it, and every place where def2cfg would fail, or would take
// a value other than it reads, is handed to the sink as a finding.
#pragma once

#include "def_text.h"
#include "finding.h"

#include <cstdint>

// An entry as it stands in the file, for outlines.
struct EntrySpan {
    int64_t EntryNo;
    TextPlace Start;  // the start of its first value line
    TextPlace End;    // the end of its last value line
    CountedString<kMaxTextBytes> Text;
};

struct DefCheckOutput {
    FindingSink Findings;
    // Each entry read whole, in file order; may be null.
    void (*EntryRead)(void* context, const EntrySpan& entry) = nullptr;
    void* Context = nullptr;
};

struct DefCheckResult {
    uint64_t Entries = 0;  // read whole, as def2cfg would write them
};

// fileSize: the size of the file, for what a Ctrl-Z leaves unread (-1 when
// unknown).
DefCheckResult CheckDef(DefText& text, int64_t fileSize, const DefCheckOutput& output);

// The same for bytes from a source of size bytes (-1 when unknown), as
// they would be read from a file, and for bytes in memory.
DefCheckResult CheckDefFrom(BlockSource source, int64_t size, const DefCheckOutput& output);
DefCheckResult CheckDefBytes(std::string_view bytes, const DefCheckOutput& output);
