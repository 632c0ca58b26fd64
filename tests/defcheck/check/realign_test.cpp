#include "realign.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

using Values = std::vector<std::string_view>;

// The six values of a valid entry, then the ones after.
Values Entries(std::initializer_list<Values> parts) {
    Values all;
    for (const Values& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Values kEntry2 = {"Entry 2", "2", "TRUE", "FALSE", "-1", "300"};
const Values kEntry3 = {"Entry 3", "3", "TRUE", "FALSE", "-1", "300"};

struct ShiftCase {
    const char* Name;
    int Field;  // of the malformed value, the first of Values
    Values Given;
    bool EndsAfter;
    bool TextLooksLikeValue;
    ShiftKind Kind;
    int Lines;
};

Shift Ask(const ShiftCase& c) {
    size_t count = c.Given.size() < kShiftValues ? c.Given.size() : kShiftValues;
    // Past its end the text ends only when all of it was given.
    bool endsAfter = c.EndsAfter && count == c.Given.size();
    return FindShift({c.Field, c.Given.data(), count, endsAfter, c.TextLooksLikeValue});
}

TEST(FindShift, Table) {
    const ShiftCase cases[] = {
        // T1, (Int1 missing), TRUE, FALSE, 4, 5
        {"missing in the first entry", 1, Entries({{"TRUE", "FALSE", "4", "5"}, kEntry2, kEntry3}), false, false,
         ShiftKind::Missing, 1},
        {"extra in the first entry", 2, Entries({{"2", "TRUE", "FALSE", "4", "5"}, kEntry2, kEntry3}), false, false,
         ShiftKind::Extra, 1},
        {"missing Bool2 in a middle entry", 3, Entries({{"4", "5"}, kEntry3, kEntry3}), false, false,
         ShiftKind::Missing, 1},
        {"extra in a middle entry", 4, Entries({{"FALSE", "4", "5"}, kEntry3, kEntry3}), false, false,
         ShiftKind::Extra, 1},
        {"missing Int3: the next text is read as it", 5, Entries({kEntry2, kEntry3}), false, false,
         ShiftKind::Missing, 1},
        {"missing in the last entry", 3, {"-1", "300"}, true, false, ShiftKind::Missing, 1},
        {"extra in the last entry", 4, {"FALSE", "-1", "300"}, true, false, ShiftKind::Extra, 1},
        {"the last value of the last entry missing", 5, {"Entry 2"}, true, false, ShiftKind::None, 0},
        {"a flag for an integer with nothing wrong after it", 1, Entries({{"TRUE", "TRUE", "FALSE", "-1", "300"}, kEntry2, kEntry3}),
         false, false, ShiftKind::None, 0},
        {"two slips close together", 1, Entries({{"TRUE", "FALSE", "4", "5", "X"}, kEntry2, kEntry3}), false, false,
         ShiftKind::None, 0},
        {"a slip among other errors", 1,
         Entries({{"TRUE", "FALSE", "4", "5"}, {"Entry 2", "3O", "TRUE", "FALSE", "-1", "300"}, kEntry3}), false, false,
         ShiftKind::Missing, 1},
        // T3, 3, TRUE, (Bool2 missing), -1, 300, then an entry with a line too many: each slip is told.
        {"a missing line before an entry with one too many", 3,
         Entries({{"-1", "300"}, {"Entry 4", "4", "TRUE", "FALSE", "7", "-1", "300"}, kEntry3}), false, false,
         ShiftKind::Missing, 1},
        // T1, (Int1, Bool1 missing), FALSE, -1, 300: four lines.
        {"a 4-line entry", 1, Entries({{"FALSE", "-1", "300"}, kEntry2, kEntry3}), false, false, ShiftKind::Missing, 2},
        {"a 4-line last entry", 1, {"FALSE", "-1", "300"}, true, false, ShiftKind::Missing, 2},
        // T1, 1, 7, 8, TRUE, FALSE, -1, 300: eight lines.
        {"an 8-line entry", 2, Entries({{"7", "8", "TRUE", "FALSE", "-1", "300"}, kEntry2, kEntry3}), false, false,
         ShiftKind::Extra, 2},
        {"an 8-line last entry", 2, {"7", "8", "TRUE", "FALSE", "-1", "300"}, true, false, ShiftKind::Extra, 2},
        // The previous entry's 300 twice: it is taken for this entry's text.
        {"a duplicated line before the entry", 1, Entries({kEntry2, kEntry3}), false, true, ShiftKind::ExtraBefore, 1},
        {"the same with a text that reads as a text", 1, Entries({kEntry2, kEntry3}), false, false, ShiftKind::Extra, 1},
        // The previous entry's -1 and 300 twice: the text and Int1.
        {"two duplicated lines before the entry", 2, Entries({kEntry2, kEntry3}), false, true, ShiftKind::ExtraBefore, 2},
        {"the look-ahead cut short after one value", 1, {"TRUE", "FALSE"}, false, false, ShiftKind::None, 0},
        {"the look-ahead cut short after none", 1, {"TRUE"}, false, false, ShiftKind::None, 0},
        {"the look-ahead cut short before the next text", 1, {"TRUE", "FALSE", "4", "5"}, false, false, ShiftKind::None, 0},
        {"the same values, and then the end", 1, {"TRUE", "FALSE", "4", "5"}, true, false, ShiftKind::Missing, 1},
        {"the look-ahead cut short at the next text", 1, {"TRUE", "FALSE", "4", "5", "Entry 2"}, false, false,
         ShiftKind::Missing, 1},
        // A shift must leave at least two mismatches fewer than reading on:
        // here it leaves one and a half (a flag for Int1 against two and an
        // odd text), and at the end one mismatch against two.
        {"a slip just after the next text", 1, {"TRUE", "FALSE", "4", "5", "Entry 2", "TRUE"}, false, false,
         ShiftKind::None, 0},
        {"the last entry: a shift would still leave a mismatch", 3, {"-1", "X"}, true, false, ShiftKind::None, 0},
        {"missing in the last entry, whose text reads as a value", 3, {"-1", "300"}, true, true, ShiftKind::Missing, 1},
        {"Int3 missing, and the last entry then without its last line", 5, {"Entry 2", "2", "TRUE", "FALSE", "-1"}, true,
         false, ShiftKind::Missing, 1},
    };
    for (const ShiftCase& c : cases) {
        Shift shift = Ask(c);
        EXPECT_EQ(static_cast<int>(shift.Kind), static_cast<int>(c.Kind)) << c.Name;
        EXPECT_EQ(shift.Lines, c.Lines) << c.Name;
    }
}

}  // namespace
