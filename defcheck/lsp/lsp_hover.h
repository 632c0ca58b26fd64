// What the language server shows for a value line: which entry and field
// def2cfg reads it as, and what it stores from it.
#pragma once

#include "finding.h"

#include <cstdint>
#include <string_view>

// A value line of an entry: its field and where its value stands.
struct ValueAt {
    int Field;
    uint64_t Start;  // offsets in the text
    uint64_t End;
    std::string_view Value;
};

// The value line that holds offset, walking the entry's value lines from
// entryStart, the start of its first; false on a comment or blank line, or
// past the entry's sixth value line.
bool FindValueAt(std::string_view sjis, uint64_t entryStart, uint64_t offset, ValueAt& found);

// "entry 3, Int1 (integer): def2cfg stores 12", as a message of the
// catalog and what it is written from: the text a Text value stores.
Finding DescribeValue(int64_t entryNo, const ValueAt& value);
