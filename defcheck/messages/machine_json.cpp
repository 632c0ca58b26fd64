/*
 * Turns JSON values and raw bytes into text that can stand in a machine-readable document.
 */
#include "machine_json.h"

void PutJson(GnuPrinter& out, const json& value) {
    // Without an indent the value stays on one line. The replace handler matters because the
    // library's default throws on bytes that are not valid UTF-8.
    PutBytes(out, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string HexOf(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char byte : bytes) {
        unsigned char value = static_cast<unsigned char>(byte);
        hex += kDigits[value >> 4];
        hex += kDigits[value & 15];
    }
    return hex;
}

std::string Base64Of(std::string_view bytes) {
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        size_t have = bytes.size() - at < 3 ? bytes.size() - at : 3;
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) group = group << 8 | (i < have ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // A short last group is filled with zero bits and padded to four characters: the single
        // byte "M" gives "TQ==".
        for (size_t i = 0; i < 4; ++i) text += i <= have ? kDigits[group >> (18 - 6 * i) & 63] : '=';
    }
    return text;
}

bool IsAscii(std::string_view bytes) {
    for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    }
    return true;
}
