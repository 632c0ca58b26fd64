// Re-alignment: after a malformed value, where the entries go on. It looks
// only at the values given, so it can be tried on any list of them.
#pragma once

#include <cstddef>
#include <string_view>

enum class ShiftKind : unsigned char {
    None,         // the value itself is wrong: read on
    Missing,      // Lines value lines are missing before the malformed one
    Extra,        // the malformed value and Lines - 1 after it are too many
    ExtraBefore,  // the entry's first Lines values are too many: it starts again at the malformed one
};

struct Shift {
    ShiftKind Kind = ShiftKind::None;
    int Lines = 0;
};

// The most values a decision looks at: two extra lines, the rest of the
// entry and the next one.
constexpr size_t kShiftValues = 16;

struct ShiftQuestion {
    int Field;  // of the malformed value, values[0]; 1 to 5
    const std::string_view* Values;
    size_t Count;  // at most kShiftValues
    bool EndsAfter;  // the text ends right after the last value; else nothing is known past it
    bool OddText;  // the entry's text is one a text rarely is (IsOddText)
};

Shift FindShift(const ShiftQuestion& question);

// A text that has the shape of an integer or a flag, starts with a "#" or
// is a byte-order mark alone: more likely a line out of place than a text.
bool IsOddText(std::string_view text);

// Whether the value has the syntax of the field.
bool ValueFits(std::string_view value, int field);
