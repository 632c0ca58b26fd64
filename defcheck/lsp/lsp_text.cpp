#include "lsp_text.h"

#include "byte_masks.h"
#include "def_format.h"
#include "text_rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr size_t kPlaneSize = 0x10000;

size_t UnitsOf(uint32_t codePoint, size_t utf8Size, PositionEncoding encoding) {
    if (encoding == PositionEncoding::Utf8) return utf8Size;
    return codePoint >= 0x10000 ? 2 : 1;
}

// The form the conversion gives one character, as the table keeps it: one
// byte below 0x100, else the lead byte high. A form that is not one
// Shift-JIS character's bytes is none, and so is a control byte: the lines
// and the Ctrl-Z of the bytes are those of the text.
uint16_t AskForm(const SjisTable& table, const char* utf8, size_t size, uint32_t codePoint) {
    uint16_t written = table.Writer ? table.Writer(codePoint) : 0;
    if (written) return written;
    if (!table.Convert) return kNoSjisForm;
    char form[2] = {};
    size_t made = table.Convert(utf8, size, form, sizeof form);
    auto lead = static_cast<unsigned char>(form[0]), second = static_cast<unsigned char>(form[1]);
    if (made == 1 && lead >= 0x20 && !IsSjisLeadByte(lead)) return lead;
    if (made == 2 && IsSjisLeadByte(lead) && IsSjisSecondByte(second)) return static_cast<uint16_t>(lead << 8 | second);
    return kNoSjisForm;
}

// The Shift-JIS form of the UTF-8 character at utf8 at form, and its size;
// 0 when it has none.
size_t SjisFormOf(SjisTable& table, const char* utf8, size_t size, uint32_t codePoint, char form[2]) {
    if (codePoint < 0x80) {
        form[0] = static_cast<char>(codePoint);
        return 1;
    }
    uint16_t known;
    if (codePoint >= kPlaneSize) {
        known = AskForm(table, utf8, size, codePoint);
    } else {
        known = table.Known[codePoint];
        if (known == 0) known = table.Known[codePoint] = AskForm(table, utf8, size, codePoint);
    }
    if (known == kNoSjisForm) return 0;
    if (known < 0x100) {
        form[0] = static_cast<char>(known);
        return 1;
    }
    form[0] = static_cast<char>(known >> 8);
    form[1] = static_cast<char>(known & 0xFF);
    return 2;
}

// The character at text[at] as the file holds it, with its size in the
// text and its code point: its form at form and the form's size, or 0
// where it has none and the file holds "?", which form then is.
[[gnu::always_inline]] inline size_t FormAt(SjisTable& table, std::string_view text, size_t at, char form[2], size_t& size,
                                             uint32_t& codePoint) {
    size = Utf8CharacterAt(text, at, codePoint);
    size_t made = SjisFormOf(table, text.data() + at, size, codePoint, form);
    if (made == 0) form[0] = '?';
    return made;
}

size_t WrittenSize(size_t formSize) {
    return formSize > 0 ? formSize : 1;
}

// A walk along the text a character at a time, from a line mark.
struct Cursor {
    size_t Utf8;
    uint64_t Sjis;
    int64_t Line;
    int64_t Character;
};

Cursor AtMark(const SjisDocument& document, size_t mark) {
    const LineMark& at = document.Marks[mark];
    return {at.Utf8, at.Sjis, static_cast<int64_t>(mark * kLinesPerMark), 0};
}

// One character on; the cursor is not at the end of the text.
void Step(const SjisDocument& document, Cursor& cursor, PositionEncoding encoding) {
    char form[2];
    size_t size;
    uint32_t codePoint;
    bool endsLine = EndsEditorLine(document.Utf8, cursor.Utf8);
    cursor.Sjis += WrittenSize(FormAt(*document.Table, document.Utf8, cursor.Utf8, form, size, codePoint));
    cursor.Utf8 += size;
    cursor.Character += static_cast<int64_t>(UnitsOf(codePoint, size, encoding));
    if (endsLine) {
        ++cursor.Line;
        cursor.Character = 0;
    }
}

// The last line mark at or before the Shift-JIS offset.
size_t MarkAtSjis(const SjisDocument& document, uint64_t sjisOffset) {
    auto after = std::upper_bound(document.Marks.begin(), document.Marks.end(), sjisOffset,
                                  [](uint64_t offset, const LineMark& mark) { return offset < mark.Sjis; });
    return static_cast<size_t>(after - document.Marks.begin()) - 1;
}

// From the cursor on to the character the Shift-JIS byte at sjisOffset
// belongs to, or to the end of the text.
void WalkToSjis(const SjisDocument& document, Cursor& cursor, uint64_t sjisOffset, PositionEncoding encoding) {
    while (cursor.Utf8 < document.Utf8.size()) {
        Cursor next = cursor;
        Step(document, next, encoding);
        if (next.Sjis > sjisOffset) break;
        cursor = next;
    }
}

Cursor CursorAtSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding) {
    Cursor cursor = AtMark(document, MarkAtSjis(document, sjisOffset));
    WalkToSjis(document, cursor, sjisOffset, encoding);
    return cursor;
}

// Past the characters that start before utf8Offset.
Cursor CursorAtUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding) {
    utf8Offset = std::min(utf8Offset, document.Utf8.size());
    auto after = std::upper_bound(document.Marks.begin(), document.Marks.end(), utf8Offset,
                                  [](size_t offset, const LineMark& mark) { return offset < mark.Utf8; });
    Cursor cursor = AtMark(document, static_cast<size_t>(after - document.Marks.begin()) - 1);
    while (cursor.Utf8 < utf8Offset) Step(document, cursor, encoding);
    return cursor;
}

void AddProblem(SjisDocument& document, size_t at, size_t size, uint32_t codePoint) {
    if (document.Problems.size() < kMaxKeptProblems) {
        document.Problems.push_back({at, at + size, codePoint, codePoint == kReplacementCharacter});
    }
    ++document.ProblemCount;
}

// The line ends among the first ascii bytes of the 64 at text[at], which
// are ASCII: LFs, and CRs without an LF right after.
uint64_t LineEndsAmongAscii(std::string_view text, size_t at, unsigned ascii) {
    uint64_t lineFeeds = ByteMask64(text.data() + at, '\n');
    uint64_t returns = ByteMask64(text.data() + at, '\r');
    bool lineFeedAfter = ascii == 64 && at + 64 < text.size() && text[at + 64] == '\n';
    uint64_t followed = lineFeeds >> 1 | uint64_t{lineFeedAfter} << 63;
    uint64_t among = ascii == 64 ? ~uint64_t{0} : (uint64_t{1} << ascii) - 1;
    return (lineFeeds | (returns & ~followed)) & among;
}

// A read's places, held in ReadSjis's own variables while it fills the
// buffer and put back as it returns: to the compiler, a byte written to the
// buffer could be any of the reader's or the document's, which it would
// then store and load again around each byte.
struct ReadPlace {
    std::string_view Text;
    size_t Utf8;    // the reader's
    TextMade Made;  // the document's
};

// The line ends at text[at + i] for each bit i of ends, all in ASCII bytes
// from at on: every kLinesPerMark-th marks the line after it.
void CountLineEnds(std::vector<LineMark>& marks, TextMade& count, uint64_t ends, size_t at) {
    size_t passed = BitCount(ends);
    if (count.Lines % kLinesPerMark + passed < kLinesPerMark) {
        count.Lines += passed;
        return;
    }
    for (; ends; ends &= ends - 1) {
        if (++count.Lines % kLinesPerMark != 0) continue;
        auto after = static_cast<size_t>(std::countr_zero(ends)) + 1;
        marks.push_back({at + after, count.Sjis + after});
    }
}

// The character past ASCII at the reader's place, its form ("?" where it
// has none) put at out with room for at least one byte; how many bytes went.
size_t ReadCharacter(SjisReader& reader, ReadPlace& place, bool making, char* out, size_t room) {
    SjisDocument& document = *reader.Document;
    size_t at = place.Utf8;
    char form[2];
    size_t size;
    uint32_t codePoint;
    size_t formSize = FormAt(*document.Table, place.Text, at, form, size, codePoint);
    if (formSize == 0 && making) AddProblem(document, at, size, codePoint);
    formSize = WrittenSize(formSize);
    place.Utf8 += size;
    if (making) {
        place.Made.Utf8 = place.Utf8;
        place.Made.Sjis += formSize;
    }
    out[0] = form[0];
    if (formSize == 1) return 1;
    if (room > 1) {
        out[1] = form[1];
        return 2;
    }
    reader.Held = form[1];
    reader.Holding = true;
    return 1;
}

// The ASCII bytes at the reader's place, as many as room takes; with their
// line ends counted where the reader is making marks.
size_t ReadAscii(SjisDocument& document, ReadPlace& place, bool making, char* out, size_t room) {
    std::string_view text = place.Text;
    size_t at = place.Utf8;
    size_t count;
    if (at + 64 <= text.size()) {
        uint64_t high = HighBitMask64(text.data() + at);
        count = std::min(high ? static_cast<size_t>(std::countr_zero(high)) : size_t{64}, room);
        if (making) CountLineEnds(document.Marks, place.Made, LineEndsAmongAscii(text, at, static_cast<unsigned>(count)), at);
    } else {
        count = 1;
        if (making && EndsEditorLine(text, at)) CountLineEnds(document.Marks, place.Made, 1, at);
    }
    // A copy of a size known beforehand is a few moves, not a call.
    if (room >= 64 && at + 64 <= text.size()) memcpy(out, text.data() + at, 64);
    else memcpy(out, text.data() + at, count);
    place.Utf8 += count;
    if (making) {
        place.Made.Utf8 = place.Utf8;
        place.Made.Sjis += count;
    }
    return count;
}

}  // namespace

void StartSjisTable(SjisTable& table, SjisConverter convert, WriterForm writer) {
    table.Convert = convert;
    table.Writer = writer;
    table.Known.assign(kPlaneSize, 0);
    // Written as it is, it would be read back as itself, and it stands for
    // a character lost before the text came here.
    table.Known[kReplacementCharacter] = kNoSjisForm;
}

void StartSjisDocument(std::string utf8, SjisTable& table, SjisDocument& document) {
    document.Utf8 = std::move(utf8);
    document.Table = &table;
    document.Marks.clear();
    document.Marks.push_back({0, 0});
    document.Problems.clear();
    document.ProblemCount = 0;
    document.Made = {};
}

void FinishSjisDocument(SjisDocument& document) {
    SjisReader reader{&document, document.Made.Utf8};
    char buffer[16384];
    while (ReadSjis(&reader, buffer, sizeof buffer) > 0) {
    }
}

void BuildSjisDocument(std::string utf8, SjisTable& table, SjisDocument& document) {
    StartSjisDocument(std::move(utf8), table, document);
    FinishSjisDocument(document);
}

size_t ReadSjis(void* context, char* buffer, size_t capacity) {
    SjisReader& reader = *static_cast<SjisReader*>(context);
    SjisDocument& document = *reader.Document;
    ReadPlace place{document.Utf8, reader.Utf8At, document.Made};
    size_t made = 0;
    if (reader.Holding && capacity > 0) {
        buffer[made++] = reader.Held;
        reader.Holding = false;
    }
    while (made < capacity && place.Utf8 < place.Text.size()) {
        // A reader at the place the text was last gone over to goes on
        // making its marks; what others pass over, FinishSjisDocument makes.
        bool making = place.Utf8 == place.Made.Utf8;
        if (static_cast<unsigned char>(place.Text[place.Utf8]) >= 0x80) {
            made += ReadCharacter(reader, place, making, buffer + made, capacity - made);
        } else {
            made += ReadAscii(document, place, making, buffer + made, capacity - made);
        }
    }
    reader.Utf8At = place.Utf8;
    document.Made = place.Made;
    return made;
}

std::string SjisBytes(const SjisDocument& document, uint64_t sjisStart, uint64_t sjisEnd) {
    std::string bytes;
    Cursor cursor = CursorAtSjis(document, sjisStart, PositionEncoding::Utf8);
    while (cursor.Utf8 < document.Utf8.size() && cursor.Sjis < sjisEnd) {
        char form[2];
        size_t size;
        uint32_t codePoint;
        size_t formSize = WrittenSize(FormAt(*document.Table, document.Utf8, cursor.Utf8, form, size, codePoint));
        bytes.append(form, formSize);
        Step(document, cursor, PositionEncoding::Utf8);
    }
    return bytes;
}

size_t Utf8OffsetOfSjis(const SjisDocument& document, uint64_t sjisOffset) {
    return CursorAtSjis(document, sjisOffset, PositionEncoding::Utf8).Utf8;
}

uint64_t SjisOffsetOfUtf8(const SjisDocument& document, size_t utf8Offset) {
    return CursorAtUtf8(document, utf8Offset, PositionEncoding::Utf8).Sjis;
}

DocumentPosition PositionOfUtf8(const SjisDocument& document, size_t utf8Offset, PositionEncoding encoding) {
    Cursor cursor = CursorAtUtf8(document, utf8Offset, encoding);
    return {cursor.Line, cursor.Character};
}

DocumentPosition PositionOfSjis(const SjisDocument& document, uint64_t sjisOffset, PositionEncoding encoding) {
    Cursor cursor = CursorAtSjis(document, sjisOffset, encoding);
    return {cursor.Line, cursor.Character};
}

DocumentRange RangeOfSjis(const SjisDocument& document, uint64_t sjisStart, uint64_t sjisEnd, PositionEncoding encoding) {
    Cursor cursor = CursorAtSjis(document, sjisStart, encoding);
    DocumentPosition start{cursor.Line, cursor.Character};
    size_t endMark = MarkAtSjis(document, sjisEnd);
    if (sjisEnd < cursor.Sjis || document.Marks[endMark].Sjis > cursor.Sjis) cursor = AtMark(document, endMark);
    WalkToSjis(document, cursor, sjisEnd, encoding);
    if (cursor.Sjis < sjisEnd && cursor.Utf8 < document.Utf8.size()) Step(document, cursor, encoding);
    return {start, {cursor.Line, cursor.Character}};
}

size_t Utf8OffsetOf(const SjisDocument& document, DocumentPosition position, PositionEncoding encoding) {
    if (position.Line < 0) return 0;
    const std::string& text = document.Utf8;
    size_t mark = std::min(static_cast<size_t>(position.Line) / kLinesPerMark, document.Marks.size() - 1);
    Cursor cursor = AtMark(document, mark);
    while (cursor.Line < position.Line && cursor.Utf8 < text.size()) Step(document, cursor, encoding);
    while (cursor.Line == position.Line && cursor.Utf8 < text.size() && !IsEditorLineBreak(text[cursor.Utf8])) {
        Cursor next = cursor;
        Step(document, next, encoding);
        if (next.Character > position.Character) break;
        cursor = next;
    }
    return cursor.Utf8;
}

void StartLineIndex(const std::string& text, LineIndex& index) {
    index.Starts.assign(1, {0, 0});
    int64_t line = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!EndsEditorLine(text, at)) continue;
        if (++line % kLinesPerMark == 0) index.Starts.push_back({line, at + 1});
    }
}

size_t Utf8OffsetIn(const std::string& text, const LineIndex& index, DocumentPosition position, PositionEncoding encoding) {
    auto after = std::upper_bound(index.Starts.begin(), index.Starts.end(), position.Line,
                                  [](int64_t line, const IndexedLine& start) { return line < start.Line; });
    const IndexedLine& from = *(after - 1);
    int64_t line = from.Line;
    size_t at = from.Utf8;
    for (; line < position.Line && at < text.size(); ++at) {
        if (EndsEditorLine(text, at)) ++line;
    }
    if (line < position.Line) return text.size();
    for (int64_t character = 0; at < text.size() && !IsEditorLineBreak(text[at]);) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(text, at, codePoint);
        character += static_cast<int64_t>(UnitsOf(codePoint, size, encoding));
        if (character > position.Character) break;
        at += size;
    }
    return at;
}

namespace {

// The line ends among the bytes from start up to end.
int64_t LineEndsIn(const std::string& text, size_t start, size_t end) {
    int64_t ends = 0;
    for (size_t at = start; at < end; ++at) ends += EndsEditorLine(text, at);
    return ends;
}

}  // namespace

// Whether a byte ends a line depends on it and the byte after it: the
// edit changes those from the one before it up to its end. The lines that
// start there are no longer known; those after it move.
void EditText(std::string& text, LineIndex& index, size_t start, size_t end, std::string_view with) {
    end = std::min(end, text.size());
    start = std::min(start, end);
    size_t from = start > 0 ? start - 1 : 0;
    int64_t endsBefore = LineEndsIn(text, from, end);
    text.replace(start, end - start, with);
    int64_t lines = LineEndsIn(text, from, start + with.size()) - endsBefore;
    auto changed = [](size_t offset, const IndexedLine& line) { return offset < line.Utf8; };
    auto first = std::upper_bound(index.Starts.begin(), index.Starts.end(), from, changed);
    auto kept = std::upper_bound(first, index.Starts.end(), end, changed);
    auto moved = index.Starts.erase(first, kept);
    for (; moved != index.Starts.end(); ++moved) {
        moved->Line += lines;
        moved->Utf8 = moved->Utf8 - end + start + with.size();
    }
}

std::string Utf8FromSjis(std::string_view sjis, Utf8Converter converter) {
    std::string text;
    for (size_t at = 0; at < sjis.size();) {
        unsigned char byte = static_cast<unsigned char>(sjis[at]);
        size_t size = SjisCharacterAt(sjis, at).Size;
        char utf8[8];
        size_t made = byte < 0x80 ? 0 : converter ? converter(sjis.data() + at, size, utf8) : 0;
        if (byte < 0x80) text.push_back(static_cast<char>(byte));
        else if (made) text.append(utf8, made);
        else text.append(kReplacementUtf8);
        at += size;
    }
    return text;
}
