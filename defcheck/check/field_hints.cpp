/*
 * Boils one value reading down to a flat record of numbers, and later builds from that record the
 * findings shown before and after the value. FieldHintsOf copies what it needs, so the record
 * keeps no pointer to the line read. MarkExtraBefore rewrites records already made, so it has to
 * run before FieldLabel is asked about them.
 */
#include "field_hints.h"

#include "def_format.h"
#include "entry_fields.h"

#include <charconv>
#include <string_view>

namespace {

// Whether the value is written as its decimal is.
bool WrittenAs(std::string_view value, int16_t stored) {
    // The longest int16_t decimal, -32768, takes 6 characters, so to_chars always has room.
    char digits[8];
    auto made = std::to_chars(digits, digits + sizeof digits, stored);
    return value == std::string_view(digits, static_cast<size_t>(made.ptr - digits));
}

// What def2cfg stores of an integer it reads, where its decimal is not
// what is written.
void NoteStored(FieldHints& hints, std::string_view value) {
    int16_t stored;
    int32_t whole;
    if (!ParseInteger(value, stored) || !ParseInteger32(value, whole)) return;
    hints.Stored = stored;
    hints.HasStored = !WrittenAs(value, stored);
    // 40000 fits no int16_t, so whole and stored differ; a value with a $ never counts as
    // wrapping.
    hints.StoredWraps = value.find('$') == std::string_view::npos && whole != stored;
}

}  // namespace

FieldHints FieldHintsOf(const ValueReading& reading) {
    const ValueLine& value = *reading.Value;
    FieldHints hints{};
    hints.Start = value.LineStart;
    hints.End = value.LineStart + value.Bytes.size();
    hints.LineNo = value.LineNo;
    hints.EntryNo = reading.EntryNo;
    hints.Field = reading.Field;
    hints.FailsAs = reading.FailsAs;
    // Returning here also keeps kNoField, which is -1, from indexing kEntryFields.
    if (reading.FailsAs != kNoField || reading.Field == kNoField) return hints;
    if (kEntryFields[reading.Field].Kind == FieldKind::Integer) NoteStored(hints, value.Bytes);
    if (reading.Field == kTextField) hints.TextBytes = value.Bytes.size();
    return hints;
}

void MarkExtraBefore(FieldHints* before, size_t count, int lines) {
    for (int i = 0; i < lines && count > 0; ++i) before[--count].Field = kNoField;
}

Finding FieldLabel(const FieldHints& hints) {
    Finding said{};
    said.EntryNo = hints.EntryNo;
    said.Field = hints.Field;
    said.What = hints.Field == kNoField     ? Message::LspHintExtra
                : hints.Field == kTextField ? Message::LspHintEntry
                                            : Message::LspHintField;
    return said;
}

bool AfterLabel(const FieldHints& hints, Finding& said) {
    said = {};
    said.EntryNo = hints.EntryNo;
    said.Field = hints.FailsAs;
    if (hints.FailsAs != kNoField) said.What = Message::LspHintFails;
    else if (hints.HasStored) said.What = hints.StoredWraps ? Message::LspHintStoredHex : Message::LspHintStored;
    else if (hints.TextBytes > kMaxTextBytes) said.What = Message::LspHintTextBytes;
    else return false;
    said.Numbers.Stored = hints.Stored;
    said.Numbers.Bytes = static_cast<int64_t>(hints.TextBytes);
    return true;
}
