/*
 * Packs an entry into its stored bytes and unpacks it again, field by field at offsets taken from
 * kEntryFields, so neither struct padding nor the machine's byte order reaches the stored form.
 * The text comes first, as a length byte and its full storage.
 */
#include "config_entry.h"

#include "entry_fields.h"

namespace {

constexpr size_t kInt1At = kEntryFields[1].StoredAt;
constexpr size_t kBool1At = kEntryFields[2].StoredAt;
constexpr size_t kBool2At = kEntryFields[3].StoredAt;
constexpr size_t kInt2At = kEntryFields[4].StoredAt;
constexpr size_t kInt3At = kEntryFields[5].StoredAt;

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

void EncodeEntry(const ConfigEntry& entry, unsigned char* stored) {
    stored[0] = entry.Text.Length;
    memcpy(stored + 1, entry.Text.Bytes, kMaxTextBytes);
    PutInt16(stored + kInt1At, entry.Int1);
    stored[kBool1At] = entry.Bool1 ? 1 : 0;
    stored[kBool2At] = entry.Bool2 ? 1 : 0;
    PutInt16(stored + kInt2At, entry.Int2);
    PutInt16(stored + kInt3At, entry.Int3);
}

void DecodeEntry(const unsigned char* stored, ConfigEntry& entry) {
    // All the storage is copied, in one constant-size move; only Length bytes count.
    memcpy(entry.Text.Bytes, stored + 1, kMaxTextBytes);
    entry.Text.Length = stored[0] < kMaxTextBytes ? stored[0] : kMaxTextBytes;
    entry.Int1 = GetInt16(stored + kInt1At);
    // Any nonzero byte reads as true, though EncodeEntry writes only 1.
    entry.Bool1 = stored[kBool1At] != 0;
    entry.Bool2 = stored[kBool2At] != 0;
    entry.Int2 = GetInt16(stored + kInt2At);
    entry.Int3 = GetInt16(stored + kInt3At);
}
