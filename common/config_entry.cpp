#include "config_entry.h"

#include "entry_fields.h"

namespace {

// Low byte first: -2 has the bits FFFE and is stored as FE FF, which GetInt16 joins back to -2.
void PutInt16(unsigned char* at, int16_t value) {
    uint16_t bits = static_cast<uint16_t>(value);
    at[0] = static_cast<unsigned char>(bits & 0xFF);
    at[1] = static_cast<unsigned char>(bits >> 8);
}

int16_t GetInt16(const unsigned char* at) {
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

}  // namespace

// The loops are unrolled, so each field's kind and place are constants and
// the switch goes: a loop over the table costs more than the stores.
void EncodeEntry(const ConfigEntry& entry, unsigned char* stored) {
#pragma GCC unroll kFieldCount
    for (const EntryField& field : kEntryFields) {
        unsigned char* at = stored + field.StoredAt;
        switch (field.Kind) {
        case FieldKind::Text:
            at[0] = entry.Text.Length;
            memcpy(at + 1, entry.Text.Bytes, kMaxTextBytes);
            break;
        case FieldKind::Integer: PutInt16(at, entry.*field.Integer); break;
        case FieldKind::Flag: at[0] = entry.*field.Flag ? 1 : 0; break;
        }
    }
}

void DecodeEntry(const unsigned char* stored, ConfigEntry& entry) {
#pragma GCC unroll kFieldCount
    for (const EntryField& field : kEntryFields) {
        const unsigned char* at = stored + field.StoredAt;
        switch (field.Kind) {
        case FieldKind::Text:
            // All the storage is copied, in one constant-size move; only Length bytes count.
            memcpy(entry.Text.Bytes, at + 1, kMaxTextBytes);
            entry.Text.Length = at[0] < kMaxTextBytes ? at[0] : kMaxTextBytes;
            break;
        case FieldKind::Integer: entry.*field.Integer = GetInt16(at); break;
        case FieldKind::Flag: entry.*field.Flag = at[0] != 0; break;
        }
    }
}
