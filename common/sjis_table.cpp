#include "sjis_table.h"

#include "os.h"
#include "utf8.h"

#include <algorithm>
#include <cstdint>

#include "sjis_table.inc"

// The code point of the character that starts at bytes (one or two of the
// size there), and the bytes it takes; kSjisNone where it is none or cut.
static uint16_t SjisCharacter(const unsigned char* bytes, size_t size, size_t* taken) {
    uint16_t single = kSjisSingle[bytes[0]];
    *taken = 1;
    if (single != kSjisLead) return single;
    *taken = 2;
    if (size < 2 || bytes[1] < 0x40) return kSjisNone;
    size_t lead = bytes[0] < 0xA0 ? bytes[0] - 0x81u : bytes[0] - 0xE0u + 0x1Fu;
    return kSjisDouble[lead * 192 + bytes[1] - 0x40];
}

// As iconv: one or two bytes, each converted whole.
size_t TableSjisToUtf8(const char* bytes, size_t size, char* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t limit = std::min<size_t>(size, 2);
    size_t made = 0;
    for (size_t at = 0, taken; at < limit; at += taken) {
        uint16_t codePoint = SjisCharacter(in + at, limit - at, &taken);
        if (codePoint == kSjisNone) return 0;
        made += PutUtf8(out + made, codePoint);
    }
    return made;
}

// Bytes that are no UTF-8 read as U+FFFD, which has no Shift-JIS form.
size_t TableUtf8ToSjis(const char* text, size_t size, char* out, size_t room) {
    std::string_view view(text, size);
    size_t made = 0;
    for (size_t at = 0; at < size;) {
        uint32_t codePoint;
        size_t length = Utf8CharacterAt(view, at, codePoint);
        at += length;
        const uint16_t(*form)[2] = std::lower_bound(std::begin(kSjisForms), std::end(kSjisForms), codePoint,
                                                   [](const uint16_t(&entry)[2], uint32_t code) { return entry[0] < code; });
        if (form == std::end(kSjisForms) || (*form)[0] != codePoint) return kOsNoConversion;
        uint16_t sjis = (*form)[1];
        size_t bytes = sjis > 0xFF ? 2 : 1;
        if (room - made < bytes) return kOsNoConversion;
        if (bytes == 2) out[made++] = static_cast<char>(sjis >> 8);
        out[made++] = static_cast<char>(sjis & 0xFF);
    }
    return made;
}
