// The six fields of an entry, in the order of the DEF value lines: their
// names, their kinds, where each is kept in the 49 stored bytes and in the
// entry record. The converters, the record's stored form, the DEF writer
// and the checks go over the fields by this table.
#pragma once

#include "config_entry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class FieldKind { Text, Integer, Flag };

struct EntryField {
    std::string_view Name;
    FieldKind Kind;
    size_t StoredAt;    // offset in the stored entry
    size_t StoredSize;  // bytes there
    // The record's member that holds an integer's or a flag's value (the
    // text is the record's Text).
    int16_t ConfigEntry::*Integer;
    bool ConfigEntry::*Flag;
};

constexpr int kFieldCount = 6;
constexpr int kTextField = 0;

// The text's length byte is at offset 0, its storage right after it.
inline constexpr EntryField kEntryFields[kFieldCount] = {
    {"Text", FieldKind::Text, 0, 1 + kMaxTextBytes, nullptr, nullptr},
    {"Int1", FieldKind::Integer, 41, 2, &ConfigEntry::Int1, nullptr},
    {"Bool1", FieldKind::Flag, 43, 1, nullptr, &ConfigEntry::Bool1},
    {"Bool2", FieldKind::Flag, 44, 1, nullptr, &ConfigEntry::Bool2},
    {"Int2", FieldKind::Integer, 45, 2, &ConfigEntry::Int2, nullptr},
    {"Int3", FieldKind::Integer, 47, 2, &ConfigEntry::Int3, nullptr},
};

static_assert(kEntryFields[kFieldCount - 1].StoredAt + kEntryFields[kFieldCount - 1].StoredSize == kStoredEntrySize);
