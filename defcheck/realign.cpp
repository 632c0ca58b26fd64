#include "realign.h"

#include "def_format.h"
#include "entry_fields.h"

#include <cstring>

namespace {

// Scores in halves: a malformed value costs two, a text that has the shape
// of an integer or a flag one, as texts rarely do.
constexpr int kMismatch = 2;
constexpr int kOddText = 1;
// A shift is taken only where it leaves clearly fewer malformed values than
// reading on does: a second slip nearby must not pass for a shift.
constexpr int kShiftMargin = 2 * kMismatch;
// The values after the malformed one that every guess is judged on: the
// rest of the entry and the next one, at the most.
constexpr size_t kJudged = 12;

// The candidates in the order most likely after a slip.
constexpr Shift kCandidates[] = {
    {ShiftKind::Missing, 1}, {ShiftKind::Extra, 1}, {ShiftKind::ExtraBefore, 1},
    {ShiftKind::Missing, 2}, {ShiftKind::Extra, 2}, {ShiftKind::ExtraBefore, 2},
};

// The value as field, with a word readable past its end.
bool Fits(std::string_view value, int field) {
    char padded[kMaxLineBytes + kLineWordBytes] = {};
    memcpy(padded, value.data(), value.size() < kMaxLineBytes ? value.size() : kMaxLineBytes);
    return ValueFits({padded, value.size()}, field);
}

}  // namespace

bool IsOddText(std::string_view text) {
    bool comment = !text.empty() && text[0] == '#';
    return comment || text == "\xEF\xBB\xBF" || Fits(text, 1) || Fits(text, 2);
}

namespace {

int CostOf(std::string_view value, int field) {
    if (field == kTextField) return IsOddText(value) ? kOddText : 0;
    return Fits(value, field) ? 0 : kMismatch;
}

// How a guess reads the values: the field of values[1] and after, from
// firstField on, with the first skip of them taken as extra lines; the
// cost of values[0] as the guess reads it.
struct Reading {
    int FirstField;
    size_t Skip;
    int Cost;
    bool Valid;
};

Reading ReadingOf(const ShiftQuestion& q, Shift shift) {
    int field = q.Field;
    std::string_view bad = q.Values[0];
    switch (shift.Kind) {
    case ShiftKind::None: return {field + 1, 0, q.OddText ? kOddText : 0, true};
    case ShiftKind::Missing:
        if (field + shift.Lines > kFieldCount) return {0, 0, 0, false};
        if (field + shift.Lines == kFieldCount) return {1, 0, IsOddText(bad) ? kOddText : 0, true};
        return {field + shift.Lines + 1, 0, CostOf(bad, field + shift.Lines) + (q.OddText ? kOddText : 0), true};
    case ShiftKind::Extra: return {field, static_cast<size_t>(shift.Lines - 1), q.OddText ? kOddText : 0, true};
    case ShiftKind::ExtraBefore:
        if (shift.Lines != field) return {0, 0, 0, false};
        return {1, 0, IsOddText(bad) ? kOddText : 0, true};
    }
    return {0, 0, 0, false};
}

// The cost of the values after the malformed one, read so; the end of the
// text costs a mismatch unless it falls on an entry boundary. atEnd tells
// whether the reading met the end on a boundary. A reading that fits every
// value to the end of the next entry is judged on those alone: what does
// not fit after them is another slip, in a later entry.
int CostAfter(const ShiftQuestion& q, const Reading& reading, bool& atEnd) {
    int cost = reading.Cost;
    int field = reading.FirstField;
    int nextEntryEnd = (field + kFieldCount - 1) / kFieldCount * kFieldCount + kFieldCount;
    atEnd = false;
    for (size_t at = 1; at <= kJudged; ++at) {
        if (at >= q.Count) {
            if (!q.EndsAfter) break;
            atEnd = field % kFieldCount == 0;
            return cost + (atEnd ? 0 : kMismatch);
        }
        if (at <= reading.Skip) continue;
        if (field == nextEntryEnd && cost == reading.Cost) return cost;
        cost += CostOf(q.Values[at], field % kFieldCount);
        ++field;
    }
    return cost;
}

}  // namespace

bool ValueFits(std::string_view value, int field) {
    int16_t number;
    bool flag;
    switch (kEntryFields[field].Kind) {
    case FieldKind::Text: return true;
    case FieldKind::Integer: return ParseLineInteger(value, number);
    case FieldKind::Flag: return ParseLineFlag(value, flag);
    }
    return false;
}

Shift FindShift(const ShiftQuestion& q) {
    bool atEnd;
    int readingOn = CostAfter(q, ReadingOf(q, {}), atEnd);
    Shift best;
    int bestCost = readingOn;
    bool bestAtEnd = false;
    for (Shift shift : kCandidates) {
        Reading reading = ReadingOf(q, shift);
        if (!reading.Valid) continue;
        int cost = CostAfter(q, reading, atEnd);
        if (cost < bestCost) {
            best = shift;
            bestCost = cost;
            bestAtEnd = atEnd;
        }
    }
    // At the end of the text fewer values are left to tell the guesses
    // apart: one that reads every value to the end without a mismatch wins.
    bool clearly = bestCost + kShiftMargin <= readingOn || (bestAtEnd && bestCost < kMismatch);
    return clearly ? best : Shift{};
}
