// The six fields of an entry, in the order of the DEF value lines: their
// names, their kinds and where each is kept in the 49 stored bytes.
#pragma once

#include "config_entry.h"

#include <cstddef>
#include <string_view>

enum class FieldKind { Text, Integer, Flag };

struct EntryField {
    std::string_view Name;
    FieldKind Kind;
    size_t StoredAt;    // offset in the stored entry
    size_t StoredSize;  // bytes there
};

constexpr int kFieldCount = 6;
constexpr int kTextField = 0;

// The text's length byte is at offset 0, its storage right after it.
inline constexpr EntryField kEntryFields[kFieldCount] = {
    {"Text", FieldKind::Text, 0, 1 + kMaxTextBytes},
    {"Int1", FieldKind::Integer, 41, 2},
    {"Bool1", FieldKind::Flag, 43, 1},
    {"Bool2", FieldKind::Flag, 44, 1},
    {"Int2", FieldKind::Integer, 45, 2},
    {"Int3", FieldKind::Integer, 47, 2},
};

static_assert(kEntryFields[kFieldCount - 1].StoredAt + kEntryFields[kFieldCount - 1].StoredSize == kStoredEntrySize);
