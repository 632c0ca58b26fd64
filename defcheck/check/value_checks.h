// The check of each value by its field's kind: what def2cfg would make of
// it. The usual value passes inline, without a call; the rest is told.
#pragma once

#include "def_check_parts.h"
#include "entry_fields.h"
#include "text_rules.h"
#include "value_hints.h"

#include <cstdint>
#include <string_view>

void CheckTextLength(DefCheck& check, const ValueLine& value);
void CheckTextEncoding(DefCheck& check, const ValueLine& value, size_t ascii);
void CheckRange(DefCheck& check, int field, const ValueLine& value, int16_t stored);
Finding MalformedValue(const EntryState& entry, int field, const ValueLine& value);

// Texts that fit pass with one look at their bytes: ASCII alone, or one
// walk over their characters.
[[gnu::always_inline]] inline void CheckText(DefCheck& check, const ValueLine& value) {
    std::string_view text = value.Bytes;
    if (text.size() > kMaxTextBytes) CheckTextLength(check, value);
    size_t ascii = AsciiPrefix(text);
    if (ascii < text.size() && !QuietText(text, ascii)) CheckTextEncoding(check, value, ascii);
}

// Integers and flags.

// Whether a valid integer value is in range by its shape alone: at most
// four decimal digits, five up to 32767 (or 32768 after a "-"), at most
// four hexadecimal digits (three after a "-"). Other shapes are looked at
// whole.
inline bool SurelyInRange(std::string_view value) {
    if (value.size() <= 4) return true;
    bool negative = value[0] == '-';
    value.remove_prefix(negative);
    if (value[0] == '$') return value.size() <= 4 || (value.size() == 5 && !negative);
    // Five digits from a first one below 3 settle it without a compare.
    return value.size() <= 4 || (value.size() == 5 && (value[0] < '3' || value <= (negative ? "32768" : "32767")));
}

// Each tells what def2cfg would make of the value; false when it would
// fail. The usual value passes without a call.
[[gnu::always_inline]] inline bool CheckInteger(DefCheck& check, int field, const ValueLine& value) {
    int16_t number;
    if (!ParseLineInteger(value.Bytes, number)) return false;
    if (!SurelyInRange(value.Bytes)) CheckRange(check, field, value, number);
    return true;
}

[[gnu::always_inline]] inline bool CheckValue(DefCheck& check, int field, const ValueLine& value) {
    bool flag;
    switch (kEntryFields[field].Kind) {
    case FieldKind::Text: CheckText(check, value); return true;
    case FieldKind::Integer: return CheckInteger(check, field, value);
    case FieldKind::Flag: return ParseLineFlag(value.Bytes, flag);
    }
    return false;
}
