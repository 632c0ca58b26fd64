/*
 * Finds which field of an entry an offset falls on and words what def2cfg stores for it.
 * FindValueAt counts the lines that hold a value from the entry's start, and that count is the
 * index DescribeValue looks up in kEntryFields.
 */
#include "lsp_hover.h"

#include "def_format.h"
#include "entry_fields.h"

bool FindValueAt(std::string_view sjis, uint64_t entryStart, uint64_t offset, ValueAt& found) {
    int field = 0;
    for (size_t start = static_cast<size_t>(entryStart); start < sjis.size() && field < kFieldCount;) {
        // Lines end at a CR alone, as def2cfg reads them, with an LF right after it skipped.
        size_t end = sjis.find(kCarriageReturn, start);
        if (end == std::string_view::npos) end = sjis.size();
        // With no CR left this is one past the text, so an offset at its very end is still on the
        // last line: 10 bytes give 11, and offset 10 holds.
        size_t next = end + 1;
        if (next < sjis.size() && sjis[next] == kLineFeed) ++next;
        std::string_view line = sjis.substr(start, end - start).substr(0, kMaxLineBytes);
        std::string_view value = ValueOfLine(line);
        bool holds = offset >= start && offset < next;
        if (!value.empty()) {
            if (holds) {
                found = {field, start, start + value.size(), value};
                return true;
            }
            ++field;
        }
        if (holds) return false;
        start = next;
    }
    return false;
}

std::string DescribeValue(int64_t entryNo, const ValueAt& value, std::string_view shownText) {
    // The index is not checked here; FindValueAt gives only those below kFieldCount.
    const EntryField& field = kEntryFields[value.Field];
    std::string text = "entry " + std::to_string(entryNo) + ", " + std::string(field.Name);
    int16_t number;
    bool flag;
    switch (field.Kind) {
    case FieldKind::Text:
        return text + " (text): def2cfg stores \"" + std::string(shownText) + "\"";
    case FieldKind::Integer:
        if (!ParseInteger(value.Value, number)) return text + " (integer): not an integer, def2cfg fails here";
        return text + " (integer): def2cfg stores " + std::to_string(number);
    case FieldKind::Flag:
        if (!ParseFlag(value.Value, flag)) return text + " (flag): not a flag, def2cfg fails here";
        return text + " (flag): def2cfg stores " + (flag ? "TRUE" : "FALSE");
    }
    return text;
}
