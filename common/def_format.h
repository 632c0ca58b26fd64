// The rules of the DEF text that both programs share: values of lines,
// integers, flags, decimal writing and the written form of an entry.
#pragma once

#include "config_entry.h"
#include "entry_fields.h"
#include "text_rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr char kCtrlZ = '\x1a';
constexpr size_t kMaxLineBytes = 80;
// Bytes that can be read at the start of every line the DEF reader hands
// out, whatever its length, so that a short value is loaded as one word.
constexpr size_t kLineWordBytes = 8;

// The longest written value of a field of each kind: the whole text,
// "-32768", "FALSE".
constexpr size_t MaxWrittenBytes(FieldKind kind) {
    return kind == FieldKind::Text ? kMaxTextBytes : kind == FieldKind::Integer ? 6 : 5;
}
// The six lines of an entry at their longest, each with its CR LF.
constexpr size_t kMaxEntryLinesBytes = [] {
    size_t bytes = 0;
    for (const EntryField& field : kEntryFields) bytes += MaxWrittenBytes(field.Kind) + 2;
    return bytes;
}();

// Capitals for a to z, except in the second byte of a double-byte character.
// out receives text.size() bytes.
void UpCaseSjis(std::string_view text, char* out);

// The bytes before the first ";", less trailing spaces and tabs.
std::string_view ValueOfLine(std::string_view line);
// size less the spaces and tabs that end bytes[0, size).
size_t TrimmedLength(const char* bytes, size_t size);
// Decimal or "$" hexadecimal, 32 bits, kept to the low 16.
bool ParseInteger(std::string_view value, int16_t& result);
// The whole 32-bit value, before it is kept to 16 bits.
bool ParseInteger32(std::string_view value, int32_t& result);
// The same for a value at whose start kLineWordBytes bytes can be read.
bool ParseLineInteger(std::string_view value, int16_t& result);
// "TRUE" or "FALSE" in any letter case.
bool ParseFlag(std::string_view value, bool& result);
// The same for a value at whose start kLineWordBytes bytes can be read,
// without a branch on which of the two it is.
bool ParseLineFlag(std::string_view value, bool& result);

char* WriteDecimal(int64_t value, char* out);
// The same for a 16-bit value, without a branch on its digits: at most six
// bytes, but eight are stored at out.
char* WriteShortDecimal(int16_t value, char* out);
// The six lines of one entry, each ended by CR LF; at most
// kMaxEntryLinesBytes bytes. Returns the end of what was written.
char* WriteEntryLines(const ConfigEntry& entry, char* out);
