#include "messages.h"

#include "entry_fields.h"
#include "os.h"
#include "text_rules.h"
#include "value_hints.h"

#include <cstring>
#include <iterator>

namespace {

struct CatalogRow {
    std::string_view Key;
    Severity Level;
    std::string_view English;
    std::string_view Japanese;
};

#define DEFCHECK_CATALOG_ROW(name, key, severity, english, japanese, blocks) {key, Severity::severity, english, japanese},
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
    int64_t EntryNo;
    int Field;
    std::string_view Value;
    std::string_view Other;
    TextForm ValueForm;
    const MessageNumbers& Numbers;
    std::string_view Option;
};

// What a placeholder shows: a number of MessageNumbers in its form, or one
// of the finding's own parts.
enum class Shown : uint8_t {
    Number,     // in decimal; {name:hex} as a DEF writes 16 bits, {name|one|many} the word for it
    FieldName,  // the field numbered so: Int2
    CodePoint,  // the character numbered so: U+263A
    WideKinds,  // the kinds of full-width characters the bits name
    EntryNo,
    Field,
    Value,
    Other,
    MissingFields,
    FileName,
    Option,
};

struct Placeholder {
    std::string_view Name;
    Shown How;
    int64_t MessageNumbers::*Number = nullptr;
};

// In the order of their names, for PlaceholderOf.
constexpr Placeholder kPlaceholders[] = {
    {"bytes", Shown::Number, &MessageNumbers::Bytes},
    {"code-point", Shown::CodePoint, &MessageNumbers::CodePoint},
    {"entries", Shown::Number, &MessageNumbers::Entries},
    {"entry", Shown::EntryNo},
    {"errors", Shown::Number, &MessageNumbers::Errors},
    {"field", Shown::Field},
    {"last-field", Shown::FieldName, &MessageNumbers::LastField},
    {"line", Shown::Number, &MessageNumbers::Line},
    {"lines", Shown::Number, &MessageNumbers::Lines},
    {"look-alike", Shown::CodePoint, &MessageNumbers::LookAlike},
    {"mendable", Shown::Number, &MessageNumbers::Mendable},
    {"missing-field", Shown::FieldName, &MessageNumbers::MissingField},
    {"missing-fields", Shown::MissingFields},
    {"name", Shown::FileName},
    {"option", Shown::Option},
    {"other", Shown::Other},
    {"other-line", Shown::Number, &MessageNumbers::OtherLine},
    {"other-missing-field", Shown::FieldName, &MessageNumbers::OtherMissingField},
    {"resume-entry", Shown::Number, &MessageNumbers::ResumeEntry},
    {"shifted-entry", Shown::Number, &MessageNumbers::ShiftedEntry},
    {"stored", Shown::Number, &MessageNumbers::Stored},
    {"tail-bytes", Shown::Number, &MessageNumbers::TailBytes},
    {"untold", Shown::Number, &MessageNumbers::Untold},
    {"value", Shown::Value},
    {"warnings", Shown::Number, &MessageNumbers::Warnings},
    {"wide-kinds", Shown::WideKinds, &MessageNumbers::WideKinds},
};

constexpr bool InNameOrder() {
    for (size_t at = 0; at < std::size(kPlaceholders); ++at) {
        if (kPlaceholders[at].Name[0] < 'a' || kPlaceholders[at].Name[0] > 'z') return false;
        if (at > 0 && !(kPlaceholders[at - 1].Name < kPlaceholders[at].Name)) return false;
    }
    return true;
}
static_assert(InNameOrder(), "kPlaceholders out of the order of their names, or a name not of a to z first");

// Where the rows of each first letter start, [26] where they end: every
// message is written through the table, and a name is compared only with
// the few that start as it does.
struct FirstRows {
    uint8_t At[27];
};
constexpr FirstRows kFirstRows = [] {
    FirstRows rows{};
    size_t row = 0;
    for (int letter = 0; letter <= 26; ++letter) {
        while (row < std::size(kPlaceholders) && kPlaceholders[row].Name[0] - 'a' < letter) ++row;
        rows.At[letter] = static_cast<uint8_t>(row);
    }
    return rows;
}();

// Whether the text starts with the name, its first byte known the same,
// and ends there or goes on with a suffix. Byte by byte: a call to memcmp
// costs more for names this short.
constexpr bool Names(std::string_view text, std::string_view name) {
    if (text.size() < name.size()) return false;
    if (text.size() > name.size() && text[name.size()] != ':' && text[name.size()] != '|') return false;
    for (size_t at = 1; at < name.size(); ++at) {
        if (text[at] != name[at]) return false;
    }
    return true;
}

// The row of the placeholder written between the braces, nullptr where no
// row has its name or the row's form takes no such suffix.
constexpr const Placeholder* PlaceholderOf(std::string_view text) {
    if (text.empty() || text[0] < 'a' || text[0] > 'z') return nullptr;
    const Placeholder* found = nullptr;
    for (size_t row = kFirstRows.At[text[0] - 'a']; row < kFirstRows.At[text[0] - 'a' + 1]; ++row) {
        if (Names(text, kPlaceholders[row].Name)) found = &kPlaceholders[row];
    }
    if (!found) return nullptr;
    const Placeholder& placeholder = *found;
    std::string_view suffix = text.substr(placeholder.Name.size());
    if (suffix.empty()) return &placeholder;
    if (placeholder.How != Shown::Number) return nullptr;
    if (suffix == ":hex") return &placeholder;
    size_t bar = suffix.find('|', 1);
    bool plural = suffix[0] == '|' && bar > 1 && bar != std::string_view::npos && bar + 1 < suffix.size() &&
                  suffix.find('|', bar + 1) == std::string_view::npos;
    return plural ? &placeholder : nullptr;
}

constexpr bool PlaceholdersKnown(std::string_view text) {
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        size_t close = text.find('}', open);
        if (close == std::string_view::npos || !PlaceholderOf(text.substr(open + 1, close - open - 1))) return false;
    }
    return true;
}

constexpr bool CatalogPlaceholdersKnown() {
    for (const CatalogRow& row : kCatalog) {
        if (!PlaceholdersKnown(row.English) || !PlaceholdersKnown(row.Japanese)) return false;
    }
    return true;
}
static_assert(CatalogPlaceholdersKnown(), "a template of the catalog names a placeholder kPlaceholders has not");

void WriteNumber(const TextOut& out, int64_t number) {
    char digits[24];
    Write(out, {digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

std::string_view FieldName(int64_t field) {
    return field >= 0 && field < kFieldCount ? kEntryFields[field].Name : std::string_view("?");
}

void WriteWords(const TextOut& out, std::string_view words, const MessageStyle& style);

// The fields from the one given to the last, in the language's list form:
// "Int2, Int3", or in Japanese "Int2、Int3".
void WriteMissingFields(const TextOut& out, int field, const MessageStyle& style) {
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
    int digits = codePoint > 0xFFFF ? (codePoint > 0xFFFFF ? 6 : 5) : 4;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text[length++] = kHex[(codePoint >> shift) & 0xF];
    Write(out, {text, length});
}

// The 16 bits def2cfg stores as a DEF writes them in hex: $9C40.
void WriteHex16(const TextOut& out, int64_t number) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[5] = {'$'};
    for (int digit = 0; digit < 4; ++digit) text[1 + digit] = kHex[(number >> (12 - 4 * digit)) & 0xF];
    Write(out, {text, sizeof text});
}

// The kinds of full-width characters the number's bits name, in the words
// of the catalog's "full-width-kinds": digits|letters|a space|spaces|a
// semicolon|the separator|the last separator.
void WriteFullWidthKinds(const TextOut& out, int64_t kinds, const MessageStyle& style) {
    std::string_view words[7];
    std::string_view text = TemplateOf(Message::FullWidthKinds, style.Lang);
    for (std::string_view& word : words) {
        size_t bar = text.find('|');
        word = text.substr(0, bar);
        text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    }
    std::string_view named[4];
    size_t count = 0;
    if (kinds & kWideDigits) named[count++] = words[0];
    if (kinds & kWideLetters) named[count++] = words[1];
    if (kinds & kWideSpaceKind) named[count++] = kinds & kWideSpaces ? words[3] : words[2];
    if (kinds & kWideSemicolonKind) named[count++] = words[4];
    for (size_t at = 0; at < count; ++at) {
        if (at > 0) WriteWords(out, at + 1 == count ? words[6] : words[5], style);
        WriteWords(out, named[at], style);
    }
}

// A number in decimal, or as the suffix asks: ":hex" or "|one|many".
void WriteNumbered(const TextOut& out, int64_t number, std::string_view suffix) {
    if (suffix.empty()) return WriteNumber(out, number);
    if (suffix == ":hex") return WriteHex16(out, number);
    size_t bar = suffix.find('|', 1);
    Write(out, number == 1 ? suffix.substr(1, bar - 1) : suffix.substr(bar + 1));
}

// A file name as a word of the commands the messages suggest: in single
// quotes where the shell would take it apart.
void WriteShellWord(const TextOut& out, std::string_view word) {
    bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/-+:@%") == std::string_view::npos;
    if (plain) return Write(out, word);
    Write(out, "'");
    for (size_t quote = word.find('\''); quote != std::string_view::npos; quote = word.find('\'')) {
        Write(out, word.substr(0, quote));
        Write(out, "'\\''");
        word.remove_prefix(quote + 1);
    }
    Write(out, word);
    Write(out, "'");
}

void WritePlaceholder(const TextOut& out, std::string_view text, const Arguments& args, const MessageStyle& style) {
    const Placeholder* placeholder = PlaceholderOf(text);
    if (!placeholder) return;  // no template of the catalog has one
    int64_t number = placeholder->Number ? args.Numbers.*placeholder->Number : 0;
    switch (placeholder->How) {
    case Shown::Number: return WriteNumbered(out, number, text.substr(placeholder->Name.size()));
    case Shown::FieldName: return Write(out, FieldName(number));
    case Shown::CodePoint: return WriteCodePoint(out, number);
    case Shown::WideKinds: return WriteFullWidthKinds(out, number, style);
    case Shown::EntryNo: return WriteNumber(out, args.EntryNo);
    case Shown::Field: return Write(out, FieldName(args.Field));
    case Shown::Value: return WriteQuoted(out, args.Value, args.ValueForm, style);
    case Shown::Other: return WriteQuoted(out, args.Other, args.ValueForm, style);
    case Shown::MissingFields: return WriteMissingFields(out, args.Field, style);
    case Shown::FileName: return WriteShellWord(out, style.FileName);
    case Shown::Option: return Write(out, args.Option);
    }
}

// The template's own words, in Shift-JIS where the style asks for it and
// the conversion succeeds, else as they are. They go in pieces that end
// between characters; Shift-JIS is never longer than UTF-8.
void WriteWords(const TextOut& out, std::string_view words, const MessageStyle& style) {
    if (!style.WordsAsSjis) return Write(out, words);
    constexpr size_t kPiece = 256;
    char sjis[kPiece];
    while (!words.empty()) {
        size_t size = words.size() < kPiece ? words.size() : kPiece;
        while (size < words.size() && size > 1 && IsUtf8Continuation(words[size])) --size;
        size_t put = OsUtf8ToSjis(words.data(), size, sjis, sizeof sjis);
        Write(out, put == kOsNoConversion ? words.substr(0, size) : std::string_view(sjis, put));
        words.remove_prefix(size);
    }
}

void WriteTemplate(const TextOut& out, std::string_view text, const Arguments& args, const MessageStyle& style) {
    while (!text.empty()) {
        size_t open = text.find('{');
        size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) return WriteWords(out, text, style);
        WriteWords(out, text.substr(0, open), style);
        WritePlaceholder(out, text.substr(open + 1, close - open - 1), args, style);
        text.remove_prefix(close + 1);
    }
}

// The longest piece quoted at once: a line of 80 bytes, each escaped.
constexpr size_t kMaxQuotedBytes = 4 * kMaxLineBytes + 2;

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

// One Shift-JIS character of size bytes: as the style shows it, raw where
// no conversion is wanted, escaped where it has no form.
size_t PutCharacter(const char* bytes, size_t size, char* out, const MessageStyle& style) {
    if (!style.ShowSjisAsUtf8) {
        memcpy(out, bytes, size);
        return size;
    }
    if (size_t shown = OsShowSjisCharacter(bytes, size, out)) return shown;
    size_t length = 0;
    for (size_t at = 0; at < size; ++at) length += PutEscaped(static_cast<unsigned char>(bytes[at]), out + length);
    return length;
}

}  // namespace

void AppendToString(void* text, std::string_view bytes) {
    static_cast<std::string*>(text)->append(bytes);
}

bool PlaceholderKnown(std::string_view placeholder) {
    return PlaceholderOf(placeholder) != nullptr;
}

std::string_view KeyOf(Message message) {
    return RowOf(message).Key;
}

std::string_view CodeOf(Message message) {
    std::string_view key = RowOf(message).Key;
    return key.substr(0, key.find('/'));
}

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

void WriteQuoted(const TextOut& out, std::string_view bytes, TextForm form, const MessageStyle& style) {
    char quoted[kMaxQuotedBytes + 8];
    size_t length = 0;
    quoted[length++] = '"';
    for (size_t at = 0; at < bytes.size() && at < kMaxLineBytes; ++at) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            quoted[length++] = static_cast<char>(byte);
        } else if (form == TextForm::Utf8 && byte >= 0x80) {
            quoted[length++] = static_cast<char>(byte);
        } else if (SjisCharacter character = SjisCharacterAt(bytes, at); character.Size == 2 && character.Whole) {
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

void WriteProgramText(const TextOut& out, Message what, std::string_view option, const MessageNumbers& numbers,
                      const MessageStyle& style) {
    Arguments args{0, kNoField, {}, {}, TextForm::Sjis, numbers, option};
    WriteTemplate(out, TemplateOf(what, style.Lang), args, style);
}

void WriteNoteMessage(const TextOut& out, const Finding& finding, const AttachedNote& note, const MessageStyle& style) {
    Arguments args{finding.EntryNo, finding.Field, finding.Value.View(), finding.Other.View(), finding.ValueForm,
                   note.Numbers, {}};
    WriteTemplate(out, TemplateOf(note.What, style.Lang), args, style);
}
