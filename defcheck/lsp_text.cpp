#include "lsp_text.h"

#include "def_format.h"

#include <algorithm>

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void MarkLineStarts(SjisDocument& document) {
    const std::string& text = document.Utf8;
    document.LineStarts.assign(1, 0);
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        if (text[at] == '\r' || text[at] == '\n') document.LineStarts.push_back(static_cast<uint32_t>(at + 1));
    }
}

// Where the line that holds the offset starts.
size_t LineOf(const SjisDocument& document, size_t utf8Offset) {
    auto after = std::upper_bound(document.LineStarts.begin(), document.LineStarts.end(), utf8Offset);
    return static_cast<size_t>(after - document.LineStarts.begin()) - 1;
}

// The end of the line's text, before its line end.
size_t LineEnd(const SjisDocument& document, size_t line) {
    const std::string& text = document.Utf8;
    size_t end = line + 1 < document.LineStarts.size() ? document.LineStarts[line + 1] : text.size();
    if (end > document.LineStarts[line] && text[end - 1] == '\n') --end;
    if (end > document.LineStarts[line] && text[end - 1] == '\r') --end;
    return end;
}

size_t UnitsOf(uint32_t codePoint, size_t utf8Size, PositionEncoding encoding) {
    if (encoding == PositionEncoding::Utf8) return utf8Size;
    return codePoint >= 0x10000 ? 2 : 1;
}

}  // namespace

size_t Utf8CharacterAt(std::string_view text, size_t at, uint32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    codePoint = kReplacementCharacter;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (size == 0 || lead > 0xF4 || at + size > text.size()) return 1;
    uint32_t value = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(next)) return 1;
        value = value << 6 | (next & 0x3F);
    }
    constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    codePoint = value;
    return size;
}

void BuildSjisDocument(std::string_view utf8, SjisConverter converter, SjisDocument& document) {
    document.Utf8.assign(utf8);
    document.Sjis.clear();
    document.Utf8At.clear();
    document.Problems.clear();
    for (size_t at = 0; at < utf8.size();) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(utf8, at, codePoint);
        char sjis[2] = {utf8[at], 0};
        size_t made = codePoint < 0x80 ? 1 : 0;
        if (!made && converter && codePoint != kReplacementCharacter) made = converter(utf8.data() + at, size, sjis);
        if (!made) {
            document.Problems.push_back({at, at + size, codePoint, codePoint == kReplacementCharacter});
            sjis[0] = '?';
            made = 1;
        }
        document.Sjis.append(sjis, made);
        document.Utf8At.insert(document.Utf8At.end(), made, static_cast<uint32_t>(at));
        at += size;
    }
    document.Utf8At.push_back(static_cast<uint32_t>(utf8.size()));
    MarkLineStarts(document);
}

DocumentPosition PositionOfUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding) {
    utf8Offset = std::min(utf8Offset, document.Utf8.size());
    size_t line = LineOf(document, utf8Offset);
    size_t column = 0;
    for (size_t at = document.LineStarts[line]; at < utf8Offset;) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(document.Utf8, at, codePoint);
        column += UnitsOf(codePoint, size, encoding);
        at += size;
    }
    return {static_cast<int64_t>(line), static_cast<int64_t>(column)};
}

DocumentPosition PositionOfSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding) {
    size_t at = sjisOffset < document.Utf8At.size() ? static_cast<size_t>(sjisOffset) : document.Utf8At.size() - 1;
    return PositionOfUtf8(document, document.Utf8At[at], encoding);
}

size_t Utf8OffsetOf(const SjisDocument& document, DocumentPosition position, PositionEncoding encoding) {
    if (position.Line < 0) return 0;
    if (static_cast<uint64_t>(position.Line) >= document.LineStarts.size()) return document.Utf8.size();
    size_t line = static_cast<size_t>(position.Line);
    size_t end = LineEnd(document, line);
    size_t at = document.LineStarts[line];
    for (int64_t column = 0; at < end;) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(document.Utf8, at, codePoint);
        column += static_cast<int64_t>(UnitsOf(codePoint, size, encoding));
        if (column > position.Character) break;
        at += size;
    }
    return at;
}

std::string Utf8FromSjis(std::string_view sjis, Utf8Converter converter) {
    std::string text;
    for (size_t at = 0; at < sjis.size();) {
        unsigned char byte = static_cast<unsigned char>(sjis[at]);
        size_t size = IsSjisLeadByte(byte) && at + 1 < sjis.size() ? 2 : 1;
        char utf8[8];
        size_t made = byte < 0x80 ? 0 : converter ? converter(sjis.data() + at, size, utf8) : 0;
        if (byte < 0x80) text.push_back(static_cast<char>(byte));
        else if (made) text.append(utf8, made);
        else text.append(kReplacementUtf8);
        at += size;
    }
    return text;
}
