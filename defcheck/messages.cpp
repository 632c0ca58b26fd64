/*
 * Builds the program's messages from a catalog of templates in English and Japanese. Each public
 * writer packs its values into Arguments and hands them to WriteTemplate, which sends the
 * template's own words through WriteWords and each name in braces through WritePlaceholder. The
 * style decides the language, whether words are converted to Shift-JIS, and how quoted Shift-JIS
 * bytes are shown. The lookups by message and by key share the same catalog, and AddFix and
 * AddNote fill a finding's fixed-size lists.
 */
#include "messages.h"

#include "entry_fields.h"
#include "os.h"
#include "text_checks.h"
#include "value_hints.h"

#include <cstring>

namespace {

// The key may carry a variant after a slash, which CodeOf cuts off. An empty Japanese text makes
// TemplateOf fall back to English.
struct CatalogRow {
    std::string_view Key;
    Severity Level;
    std::string_view English;
    std::string_view Japanese;
    bool Blocks;
};

// The name is dropped from the row, so nothing but the order ties a row to its Message: RowOf uses
// the enumerator's value as an index. The rows must therefore stand in the order of the
// enumerators.
#define DEFCHECK_CATALOG_ROW(name, key, severity, english, japanese, blocks) {key, Severity::severity, english, japanese, blocks},
constexpr CatalogRow kCatalog[] = {
#include "messages.inc"
    DEFCHECK_MESSAGES(DEFCHECK_CATALOG_ROW)
};
#undef DEFCHECK_CATALOG_ROW

const CatalogRow& RowOf(Message message) {
    return kCatalog[static_cast<size_t>(message)];
}

// What a template's placeholders stand for.
struct Arguments {
    // The views and the pointer below only borrow, so what they refer to must outlive the writing
    // of the template.
    int64_t EntryNo;
    int Field;
    std::string_view Value;
    std::string_view Other;
    // Holds for Value and Other alike.
    TextForm ValueForm;
    // Indexed by the placeholder's digit less one, so it must reach as far as the highest number
    // the template names.
    const int64_t* Numbers;
    std::string_view Option;
};

void WriteNumber(const TextOut& out, int64_t number) {
    char digits[24];
    // WriteDecimal returns the end of what it wrote, which gives the length. The longest value,
    // the least int64_t, takes 20 characters.
    Write(out, {digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

std::string_view FieldName(int64_t field) {
    // A number taken from a finding may be no field at all, so anything out of range shows as "?"
    // instead of indexing past the table.
    return field >= 0 && field < kFieldCount ? kEntryFields[field].Name : std::string_view("?");
}

void WriteWords(const TextOut& out, std::string_view words, const MessageStyle& style);

// The fields from the one given to the last, in the language's list form:
// "Int2, Int3", or in Japanese "Int2、Int3".
void WriteMissingFields(const TextOut& out, int field, const MessageStyle& style) {
    // The separator goes through WriteWords because the Japanese one is not ASCII and may need
    // converting like the template's words; the field names are written directly.
    std::string_view separator = style.Lang == Language::Japanese ? "\xE3\x80\x81" : ", ";  // 、 in UTF-8
    for (int missing = field; missing < kFieldCount; ++missing) {
        if (missing > field) WriteWords(out, separator, style);
        Write(out, FieldName(missing));
    }
}

void WriteCodePoint(const TextOut& out, int64_t codePoint) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[12] = "U+";
    size_t length = 2;
    // At least four digits, more only when needed: 0x41 gives U+0041 and 0x20BB7 gives U+20BB7.
    // The longest form takes 8 of the 12 bytes.
    int digits = codePoint > 0xFFFF ? (codePoint > 0xFFFFF ? 6 : 5) : 4;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text[length++] = kHex[(codePoint >> shift) & 0xF];
    Write(out, {text, length});
}

// The 16 bits def2cfg stores as a DEF writes them in hex: $9C40.
void WriteHex16(const TextOut& out, int64_t number) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[5] = {'$'};
    // Takes the low 16 bits from the top digit down, so a negative number shows as its stored
    // pattern: 40000 and -25536 both give $9C40.
    for (int digit = 0; digit < 4; ++digit) text[1 + digit] = kHex[(number >> (12 - 4 * digit)) & 0xF];
    Write(out, {text, sizeof text});
}

void WriteWords(const TextOut& out, std::string_view words, const MessageStyle& style);

// The kinds of full-width characters the number's bits name, in the words
// of the catalog's "full-width-kinds": digits|letters|a space|spaces|a
// semicolon|the separator|the last separator.
void WriteFullWidthKinds(const TextOut& out, int64_t kinds, const MessageStyle& style) {
    std::string_view words[7];
    std::string_view text = TemplateOf(Message::FullWidthKinds, style.Lang);
    // Cuts the template at its bars in the fixed order that the indexes below rely on. When the
    // bars run out, the remaining words stay empty.
    for (std::string_view& word : words) {
        size_t bar = text.find('|');
        word = text.substr(0, bar);
        text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    }
    // Four places are enough for seven words: one space and several spaces share a place, and the
    // last two words are separators.
    std::string_view named[4];
    size_t count = 0;
    if (kinds & kWideDigits) named[count++] = words[0];
    if (kinds & kWideLetters) named[count++] = words[1];
    if (kinds & kWideSpaceKind) named[count++] = kinds & kWideSpaces ? words[3] : words[2];
    if (kinds & kWideSemicolonKind) named[count++] = words[4];
    for (size_t at = 0; at < count; ++at) {
        // The last separator stands before the final item and the ordinary one before the others.
        // Digits, letters and a semicolon come out as words 0, 5, 1, 6, 4; with two items only the
        // last separator appears.
        if (at > 0) WriteWords(out, at + 1 == count ? words[6] : words[5], style);
        WriteWords(out, named[at], style);
    }
}

// {N}, {N:field}, {N:code-point}, {N:hex}, {N:full-width} or {N|one|many},
// N from 1 to 4.
void WriteNumbered(const TextOut& out, std::string_view name, const Arguments& args, const MessageStyle& style) {
    // WritePlaceholder has already checked that the first character is a digit from 1 to 4.
    int64_t number = args.Numbers[name[0] - '1'];
    std::string_view rest = name.substr(1);
    if (rest.empty()) return WriteNumber(out, number);
    if (rest == ":field") return Write(out, FieldName(number));
    if (rest == ":code-point") return WriteCodePoint(out, number);
    if (rest == ":hex") return WriteHex16(out, number);
    if (rest == ":full-width") return WriteFullWidthKinds(out, number, style);
    // The search starts at 1 to pass over the bar that opens the choice. For {1|byte|bytes} the
    // rest is "|byte|bytes" and the bar is found at 5, giving "byte" for exactly 1 and "bytes" for
    // any other number, 0 included.
    size_t bar = rest.find('|', 1);
    Write(out, number == 1 ? rest.substr(1, bar - 1) : rest.substr(bar + 1));
}

// A file name as a word of the commands the messages suggest: in single
// quotes where the shell would take it apart.
void WriteShellWord(const TextOut& out, std::string_view word) {
    // Characters are quoted unless listed here, so an unforeseen one ends up in quotes. An empty
    // name is not plain either and becomes '', which keeps it a word of its own.
    bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-+:@%") == std::string_view::npos;
    if (plain) return Write(out, word);
    Write(out, "'");
    // Nothing can be escaped inside single quotes, so each quote in the name closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (size_t quote = word.find('\''); quote != std::string_view::npos; quote = word.find('\'')) {
        Write(out, word.substr(0, quote));
        Write(out, "'\\''");
        word.remove_prefix(quote + 1);
    }
    Write(out, word);
    Write(out, "'");
}

void WritePlaceholder(const TextOut& out, std::string_view name, const Arguments& args, const MessageStyle& style) {
    // A name that matches none of these writes nothing, so a misspelt placeholder vanishes from
    // the message without any error.
    if (name == "entry") WriteNumber(out, args.EntryNo);
    else if (name == "field") Write(out, FieldName(args.Field));
    else if (name == "value") WriteQuoted(out, args.Value, args.ValueForm, style);
    else if (name == "other") WriteQuoted(out, args.Other, args.ValueForm, style);
    else if (name == "missing") WriteMissingFields(out, args.Field, style);
    else if (name == "name") WriteShellWord(out, style.FileName);
    else if (name == "option") Write(out, args.Option);
    else if (!name.empty() && name[0] >= '1' && name[0] <= '4') WriteNumbered(out, name, args, style);
}

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The template's own words, in Shift-JIS where the style asks for it and
// the conversion succeeds, else as they are. They go in pieces that end
// between characters; Shift-JIS is never longer than UTF-8.
void WriteWords(const TextOut& out, std::string_view words, const MessageStyle& style) {
    if (!style.WordsAsSjis) return Write(out, words);
    constexpr size_t kPiece = 256;
    char sjis[kPiece];
    while (!words.empty()) {
        // The piece is shortened while the byte after it continues a character. With 300 bytes of
        // three-byte characters, 256 falls inside one, so the first piece ends at 255 and the
        // second holds 45. Stopping at 1 makes sure that the loop moves on.
        size_t size = words.size() < kPiece ? words.size() : kPiece;
        while (size < words.size() && size > 1 && IsUtf8Continuation(words[size])) --size;
        size_t put = OsUtf8ToSjis(words.data(), size, sjis, sizeof sjis);
        // Failure is settled piece by piece: one that does not convert goes out as UTF-8, while
        // the others still go out as Shift-JIS.
        Write(out, put == kOsNoConversion ? words.substr(0, size) : std::string_view(sjis, put));
        words.remove_prefix(size);
    }
}

void WriteTemplate(const TextOut& out, std::string_view text, const Arguments& args, const MessageStyle& style) {
    while (!text.empty()) {
        size_t open = text.find('{');
        size_t close = open == std::string_view::npos ? open : text.find('}', open);
        // An opening brace that is never closed is no placeholder, and the rest of the text is
        // written as it stands.
        if (close == std::string_view::npos) return WriteWords(out, text, style);
        WriteWords(out, text.substr(0, open), style);
        // The value goes straight to the output and is not scanned again, so braces inside a
        // quoted value or a file name stay plain text.
        WritePlaceholder(out, text.substr(open + 1, close - open - 1), args, style);
        text.remove_prefix(close + 1);
    }
}

// The longest piece quoted at once: a line of 80 bytes, each escaped.
constexpr size_t kMaxQuotedBytes = 4 * kMaxLineBytes + 2;

// Returns 2 for the short escapes and 4 for the hex form, such as \x07, so the caller must leave
// room for four bytes.
size_t PutEscaped(unsigned char byte, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out[0] = '\\';
    switch (byte) {
    case '\t': out[1] = 't'; return 2;
    case '\n': out[1] = 'n'; return 2;
    case '\r': out[1] = 'r'; return 2;
    case '"': case '\\': out[1] = static_cast<char>(byte); return 2;
    default:
        out[1] = 'x';
        out[2] = kHex[byte >> 4];
        out[3] = kHex[byte & 0xF];
        return 4;
    }
}

// These are the half-width katakana, which Shift-JIS holds in a single byte; no lead byte falls in
// this range.
bool IsSjisKatakana(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

// One Shift-JIS character of size bytes: as the style shows it, raw where
// no conversion is wanted, escaped where it has no form.
size_t PutCharacter(const char* bytes, size_t size, char* out, const MessageStyle& style) {
    if (!style.ShowSjisAsUtf8) {
        memcpy(out, bytes, size);
        return size;
    }
    // A result of 0 means that the character has no form to show. Each of its bytes is then
    // escaped, so a pair takes 8 characters, as in \x81\xad.
    if (size_t shown = OsShowSjisCharacter(bytes, size, out)) return shown;
    size_t length = 0;
    for (size_t at = 0; at < size; ++at) length += PutEscaped(static_cast<unsigned char>(bytes[at]), out + length);
    return length;
}

}  // namespace

Severity SeverityOf(Message message) {
    return RowOf(message).Level;
}

bool Blocks(Message message) {
    return RowOf(message).Blocks;
}

std::string_view KeyOf(Message message) {
    return RowOf(message).Key;
}

std::string_view CodeOf(Message message) {
    std::string_view key = RowOf(message).Key;
    // "lf-line-ends/fixed" has the code "lf-line-ends", so the variants of a finding share one
    // code. Without a slash the whole key is the code.
    return key.substr(0, key.find('/'));
}

// Compares the whole key, variant included, and turns the row's index back into a Message, the
// reverse of RowOf. On failure the caller's message is left untouched.
bool FindMessage(std::string_view key, Message& message) {
    for (size_t at = 0; at < sizeof kCatalog / sizeof kCatalog[0]; ++at) {
        if (kCatalog[at].Key != key) continue;
        message = static_cast<Message>(at);
        return true;
    }
    return false;
}

std::string_view TemplateOf(Message message, Language lang) {
    const CatalogRow& row = RowOf(message);
    return lang == Language::Japanese && !row.Japanese.empty() ? row.Japanese : row.English;
}

void AddFix(Finding& finding, const TextRange& range, std::string_view bytes) {
    // Once the list is full a further fix is dropped and the earlier ones stay; the caller is not
    // told.
    if (finding.FixCount == kMaxFixes) return;
    Fix& fix = finding.Fixes[finding.FixCount++];
    fix.Range = range;
    fix.Bytes.Assign(bytes);
}

AttachedNote& AddNote(Finding& finding, Message what, const TextRange& range) {
    // When the list is full the last note is overwritten, so there is always a note to return. The
    // reference points into the finding and lasts no longer than it does.
    AttachedNote& note = finding.Notes[finding.NoteCount < kMaxNotes ? finding.NoteCount++ : kMaxNotes - 1];
    // Assigning the whole note clears what an overwritten one held, and the caller then fills in
    // the numbers through the reference.
    note = {what, range, {}};
    return note;
}

void WriteQuoted(const TextOut& out, std::string_view bytes, TextForm form, const MessageStyle& style) {
    // Room for the two quotation marks and four characters a byte. The extra 8 cover a pair that
    // starts on the last byte the loop accepts, whose second byte lies beyond the limit: for 80
    // bytes that is 4 * 81 + 2 = 326 of 330.
    char quoted[kMaxQuotedBytes + 8];
    size_t length = 0;
    quoted[length++] = '"';
    // Bytes past the limit are left out, with no mark in the text that it was cut.
    for (size_t at = 0; at < bytes.size() && at < kMaxLineBytes; ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            quoted[length++] = static_cast<char>(byte);
        } else if (form == TextForm::Utf8 && byte >= 0x80) {
            quoted[length++] = static_cast<char>(byte);
        } else if (IsSjisLeadByte(byte) && at + 1 < bytes.size() &&
                   IsSjisSecondByte(static_cast<unsigned char>(bytes[at + 1]))) {
            // The pair is taken as one unit because a second byte may look like ASCII: 表 is 95 5C,
            // and read alone its 5C would be escaped as a backslash. A lead byte without a valid
            // second byte is escaped by itself.
            length += PutCharacter(bytes.data() + at, 2, quoted + length, style);
            ++at;
        } else if (IsSjisKatakana(byte)) {
            length += PutCharacter(bytes.data() + at, 1, quoted + length, style);
        } else {
            length += PutEscaped(byte, quoted + length);
        }
    }
    quoted[length++] = '"';
    Write(out, {quoted, length});
}

void WriteFindingMessage(const TextOut& out, const Finding& finding, const MessageStyle& style) {
    Arguments args{finding.EntryNo, finding.Field, finding.Value.View(), finding.Other.View(), finding.ValueForm,
                   finding.Numbers, {}};
    WriteTemplate(out, TemplateOf(finding.What, style.Lang), args, style);
}

void WriteProgramText(const TextOut& out, Message what, std::string_view option, const int64_t* numbers,
                      const MessageStyle& style) {
    Arguments args{0, kNoField, {}, {}, TextForm::Sjis, numbers, option};
    WriteTemplate(out, TemplateOf(what, style.Lang), args, style);
}

void WriteNoteMessage(const TextOut& out, const Finding& finding, const AttachedNote& note, const MessageStyle& style) {
    // A note speaks of its finding's entry, field and values but counts with its own numbers: {1}
    // here reads the note's first number, not the finding's.
    Arguments args{finding.EntryNo, finding.Field, finding.Value.View(), finding.Other.View(), finding.ValueForm,
                   note.Numbers, {}};
    WriteTemplate(out, TemplateOf(note.What, style.Lang), args, style);
}
