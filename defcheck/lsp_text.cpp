/*
 * Turns an editor's UTF-8 text into Shift-JIS bytes and translates offsets and line/column
 * positions between the two. BuildSjisDocument must run first: it fills the text, the bytes, the
 * problems and two arrays of line starts that the other functions search. A lookup finds the line
 * by binary search, then walks it a character at a time, stepping both forms together. That works
 * because each UTF-8 character, or each byte that is no UTF-8, has exactly one Shift-JIS
 * character, "?" where nothing else fits.
 */
#include "lsp_text.h"

#include "def_format.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Where the line that holds the offset starts.
size_t LineOf(const SjisDocument& document, size_t utf8Offset) {
    // upper_bound finds the first line starting past the offset, so the one before it holds the
    // offset, and its index is returned. With starts 0, 5, 9 the offset 5 gives index 1. The first
    // start is 0, so the subtraction cannot go below zero.
    auto after = std::upper_bound(document.LineStarts.begin(), document.LineStarts.end(), utf8Offset);
    return static_cast<size_t>(after - document.LineStarts.begin()) - 1;
}

// The end of the line's text, before its line end.
size_t LineEnd(const SjisDocument& document, size_t line) {
    const std::string& text = document.Utf8;
    size_t end = line + 1 < document.LineStarts.size() ? document.LineStarts[line + 1] : text.size();
    // LF goes first and CR second, so CR LF loses both and a lone CR or LF loses one. The
    // comparison with the line's start keeps an empty line from reaching back into the line before
    // it.
    if (end > document.LineStarts[line] && text[end - 1] == '\n') --end;
    if (end > document.LineStarts[line] && text[end - 1] == '\r') --end;
    return end;
}

size_t UnitsOf(uint32_t codePoint, size_t utf8Size, PositionEncoding encoding) {
    // U+1F600 counts 4 in UTF-8 and 2 in UTF-16, where it takes a surrogate pair. A byte that is
    // no UTF-8 counts 1 either way.
    if (encoding == PositionEncoding::Utf8) return utf8Size;
    return codePoint >= 0x10000 ? 2 : 1;
}

// How many bytes the Shift-JIS character at sjis[at] takes, told from its
// first byte; the document is built so that this holds for each.
size_t SjisSizeAt(const std::string& sjis, size_t at) {
    // A lead byte at the very end has no second byte to take, so it counts as one and the walk
    // cannot step past the text.
    return IsSjisLeadByte(static_cast<unsigned char>(sjis[at])) && at + 1 < sjis.size() ? 2 : 1;
}

// A run of characters past ASCII goes to the conversion whole, in pieces of
// at most this many bytes.
constexpr size_t kMaxRunBytes = 256;

// U+FFFD is left out because Utf8CharacterAt also reports it for malformed bytes, which must not
// reach the converter.
bool IsConvertible(uint32_t codePoint) {
    return codePoint >= 0x80 && codePoint != kReplacementCharacter;
}

// One "?" goes in whatever the size of the UTF-8 character. It is no lead byte, so SjisSizeAt
// counts it as one character and the two forms stay in step.
void AddProblem(SjisDocument& document, size_t at, size_t size, uint32_t codePoint) {
    document.Problems.push_back({at, at + size, codePoint, codePoint == kReplacementCharacter});
    document.Sjis.push_back('?');
}

void ConvertCharacter(size_t at, SjisConverter converter, SjisDocument& document) {
    uint32_t codePoint;
    size_t size = Utf8CharacterAt(document.Utf8, at, codePoint);
    char sjis[2];
    size_t made = converter && IsConvertible(codePoint) ? converter(document.Utf8.data() + at, size, sjis, 2) : 0;
    // The size made must be the one the first byte tells, since later walks know only that byte. A
    // single byte that reads as a lead byte would swallow the character after it, so it is
    // recorded as a problem instead.
    if (made && made == (IsSjisLeadByte(static_cast<unsigned char>(sjis[0])) ? 2u : 1u)) document.Sjis.append(sjis, made);
    else AddProblem(document, at, size, codePoint);
}

// The end of the run of convertible characters that starts at at.
size_t RunEnd(std::string_view utf8, size_t at) {
    size_t end = at;
    while (end < utf8.size()) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(utf8, end, codePoint);
        // The limit is tested before the character is added, so a run never splits one: of
        // three-byte characters 85 fit (255 bytes). The result equals the start only when the
        // first character is not convertible, as no single character reaches the limit.
        if (!IsConvertible(codePoint) || end + size - at > kMaxRunBytes) break;
        end += size;
    }
    return end;
}

// false, and nothing added, unless every character of the run converts to
// as many bytes as its first byte tells.
bool ConvertRun(std::string_view run, SjisConverter converter, SjisDocument& document) {
    char sjis[kMaxRunBytes];
    size_t made = converter(run.data(), run.size(), sjis, sizeof sjis);
    if (made == 0) return false;
    size_t sjisAt = 0;
    // Each UTF-8 character claims one Shift-JIS character of the output. Running out early, having
    // bytes left over, or a last lead byte without its second all fail: two characters turned into
    // lead, second, lead count 4 against 3 made.
    for (size_t at = 0; at < run.size();) {
        uint32_t codePoint;
        at += Utf8CharacterAt(run, at, codePoint);
        if (sjisAt >= made) return false;
        sjisAt += IsSjisLeadByte(static_cast<unsigned char>(sjis[sjisAt])) ? 2 : 1;
    }
    if (sjisAt != made) return false;
    document.Sjis.append(sjis, made);
    return true;
}

bool IsAsciiInLine(char byte) {
    return static_cast<unsigned char>(byte) < 0x80 && byte != '\r' && byte != '\n';
}

// Call it after the line end itself has been added to Sjis, because the Shift-JIS start is taken
// from the current size. Both arrays grow together, so one index names the same line in each.
void AddLineStart(SjisDocument& document, size_t utf8Offset) {
    document.LineStarts.push_back(static_cast<uint32_t>(utf8Offset));
    document.SjisLineStarts.push_back(static_cast<uint32_t>(document.Sjis.size()));
}

}  // namespace

size_t Utf8CharacterAt(std::string_view text, size_t at, uint32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // Set up front, so that every early return of 1 below reports a malformed byte and the caller
    // resumes at the very next one. The offset must lie inside the text.
    codePoint = kReplacementCharacter;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Continuation bytes and the leads 0xC0 and 0xC1 give 0. Leads past 0xF4 come out as 3 here
    // and are turned away by the next test, which also catches a character cut off by the end of
    // the text.
    size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (size == 0 || lead > 0xF4 || at + size > text.size()) return 1;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for sizes 2, 3 and 4. For E3 81
    // 82 the value goes 3, 0xC1, 0x3042.
    uint32_t value = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(next)) return 1;
        value = value << 6 | (next & 0x3F);
    }
    // The least value for each size rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    // Surrogates and values past U+10FFFF are refused as well.
    constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    codePoint = value;
    return size;
}

void BuildSjisDocument(std::string utf8, SjisConverter converter, SjisDocument& document) {
    document.Utf8 = std::move(utf8);
    const std::string& text = document.Utf8;
    document.Sjis.clear();
    // The text's size is enough: a character past ASCII takes at least two bytes in UTF-8 and at
    // most two here, and a malformed byte becomes one "?".
    document.Sjis.reserve(text.size());
    document.Problems.clear();
    // Room for a line start at each LF, not twice as many as growing leaves.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    document.LineStarts.clear();
    document.LineStarts.reserve(lines);
    document.LineStarts.push_back(0);
    document.SjisLineStarts.clear();
    document.SjisLineStarts.reserve(lines);
    document.SjisLineStarts.push_back(0);
    for (size_t at = 0; at < text.size();) {
        char byte = text[at];
        if (byte == '\r' || byte == '\n') {
            document.Sjis.push_back(byte);
            ++at;
            // A CR followed by LF adds no start, leaving it to the LF: "a\r\nb" gets its second
            // line at 3, not at 2 as well. A line end that closes the text still starts an empty
            // last line.
            if (byte == '\n' || at == text.size() || text[at] != '\n') AddLineStart(document, at);
            continue;
        }
        if (IsAsciiInLine(byte)) {
            size_t end = at + 1;
            while (end < text.size() && IsAsciiInLine(text[end])) ++end;
            document.Sjis.append(text, at, end - at);
            at = end;
            continue;
        }
        // Without a converter no run is tried, and each character past ASCII becomes a problem
        // through the single-character path below.
        size_t end = converter ? RunEnd(text, at) : at;
        if (end == at) {
            uint32_t codePoint;
            end = at + Utf8CharacterAt(text, at, codePoint);
        } else if (ConvertRun(std::string_view(text).substr(at, end - at), converter, document)) {
            at = end;
            continue;
        }
        // Only a character at a time tells which one has no Shift-JIS form.
        while (at < end) {
            uint32_t codePoint;
            size_t size = Utf8CharacterAt(text, at, codePoint);
            ConvertCharacter(at, converter, document);
            at += size;
        }
    }
}

size_t Utf8OffsetOfSjis(const SjisDocument& document, uint64_t sjisOffset) {
    // Besides answering for the end, this bounds the loop below: the offset lies inside the bytes,
    // so some character must reach past it.
    if (sjisOffset >= document.Sjis.size()) return document.Utf8.size();
    auto after = std::upper_bound(document.SjisLineStarts.begin(), document.SjisLineStarts.end(), sjisOffset);
    size_t line = static_cast<size_t>(after - document.SjisLineStarts.begin()) - 1;
    size_t at = document.LineStarts[line];
    size_t sjis = document.SjisLineStarts[line];
    for (;;) {
        size_t next = sjis + SjisSizeAt(document.Sjis, sjis);
        // For "aあb" the byte 2 is the second half of あ: the first step ends at 1, the next would
        // end at 3, so the UTF-8 offset 1 is returned.
        if (next > sjisOffset) return at;
        uint32_t codePoint;
        at += Utf8CharacterAt(document.Utf8, at, codePoint);
        sjis = next;
    }
}

uint64_t SjisOffsetOfUtf8(const SjisDocument& document, size_t utf8Offset) {
    if (utf8Offset >= document.Utf8.size()) return document.Sjis.size();
    size_t line = LineOf(document, utf8Offset);
    size_t at = document.LineStarts[line];
    size_t sjis = document.SjisLineStarts[line];
    // An offset inside a character runs on to the next one: in "aあb" the offset 2 steps through 1
    // to 4 and gives the Shift-JIS offset 3.
    while (at < utf8Offset) {
        uint32_t codePoint;
        at += Utf8CharacterAt(document.Utf8, at, codePoint);
        sjis += SjisSizeAt(document.Sjis, sjis);
    }
    return sjis;
}

DocumentPosition PositionOfUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding) {
    utf8Offset = std::min(utf8Offset, document.Utf8.size());
    size_t line = LineOf(document, utf8Offset);
    size_t column = 0;
    for (size_t at = document.LineStarts[line]; at < utf8Offset;) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(document.Utf8, at, codePoint);
        // In "aあb" the offset 4 is column 2 in UTF-16 and column 4 in UTF-8. An offset inside a
        // character counts that character whole.
        column += UnitsOf(codePoint, size, encoding);
        at += size;
    }
    return {static_cast<int64_t>(line), static_cast<int64_t>(column)};
}

DocumentPosition PositionOfSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding) {
    return PositionOfUtf8(document, Utf8OffsetOfSjis(document, sjisOffset), encoding);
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
        // A column that falls inside a character, such as 1 in the surrogate pair of U+1F600,
        // gives the character's start. A negative column gives the start of the line.
        if (column > position.Character) break;
        at += size;
    }
    return at;
}

std::string Utf8FromSjis(std::string_view sjis, Utf8Converter converter) {
    std::string text;
    for (size_t at = 0; at < sjis.size();) {
        unsigned char byte = static_cast<unsigned char>(sjis[at]);
        // A lead byte takes the next byte along whatever it is, so a pair without a form becomes
        // one U+FFFD, not two. ASCII skips the converter, and with a null converter every other
        // character becomes U+FFFD.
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
