/*
 * Finds which field of an entry a text offset falls in, and turns that value into a finding that
 * says how it is read. FindValueAt counts value lines from the entry's start, and DescribeValue
 * uses that count to index kEntryFields and run the parser of the field's kind.
 */
#include "lsp_hover.h"

#include "def_format.h"
#include "entry_fields.h"

bool FindValueAt(std::string_view sjis, uint64_t entryStart, uint64_t offset, ValueAt& found) {
    int field = 0;
    for (size_t start = static_cast<size_t>(entryStart); start < sjis.size() && field < kFieldCount;) {
        auto [end, next] = DefLineAt(sjis, start);
        std::string_view line = sjis.substr(start, end - start).substr(0, kMaxLineBytes);
        std::string_view value = ValueOfLine(line);
        // The line end belongs to its line, so an offset on the CR or LF still finds the value.
        bool holds = offset >= start && offset < next;
        if (!value.empty()) {
            if (holds) {
                found = {field, start, start + value.size(), value};
                return true;
            }
            // Lines without a value do not count: after one value and a comment, the next value is
            // still field 1.
            ++field;
        }
        if (holds) return false;
        start = next;
    }
    return false;
}

Finding DescribeValue(int64_t entryNo, const ValueAt& value) {
    Finding said{};
    said.EntryNo = entryNo;
    said.Field = value.Field;
    int16_t number;
    bool flag;
    switch (kEntryFields[value.Field].Kind) {
    case FieldKind::Text:
        said.What = value.Value.size() > kMaxTextBytes ? Message::LspHoverTextCut : Message::LspHoverText;
        said.Value.Assign(value.Value.substr(0, kMaxTextBytes));
        // The full size, though the text above is cut to kMaxTextBytes.
        said.Numbers.Bytes = static_cast<int64_t>(value.Value.size());
        break;
    case FieldKind::Integer:
        said.What = ParseInteger(value.Value, number) ? Message::LspHoverInteger : Message::LspHoverNotInteger;
        said.Numbers.Stored = number;
        break;
    case FieldKind::Flag:
        said.What = !ParseFlag(value.Value, flag) ? Message::LspHoverNotFlag : flag ? Message::LspHoverTrue : Message::LspHoverFalse;
        break;
    }
    return said;
}
