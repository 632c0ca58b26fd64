/*
 * Ends a run with one message and an exit status; both reports build their text in a local buffer
 * and hand it to EndRun, which does not return.
 */
#include "console.h"

#include "os.h"

#include <cstring>

void EndRun(std::string_view message, int status) {
    OsHoldInterrupts();
    OsWriteStdout(message.data(), message.size());
    OsExit(status);
}

void ReportMissingInput(std::string_view fileName) {
    static constexpr std::string_view kMissing = " \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49\r\n";
    char message[64];
    // kMissing takes 17 of the 64 bytes, so at most 47 of the name are copied.
    size_t length = fileName.copy(message, sizeof message - kMissing.size());
    length += kMissing.copy(message + length, kMissing.size());
    EndRun({message, length}, kStatusRejected);
}

static char* PutHex4(char* out, uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
    return out;
}

void FailIo(int error, ErrorAddress where) {
    // Keeps the number within three digits and the same as the exit status: 261 becomes 5, shown
    // as 005.
    error &= 0xFF;
    char message[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    message[14] = static_cast<char>('0' + error / 100);
    message[15] = static_cast<char>('0' + error / 10 % 10);
    message[16] = static_cast<char>('0' + error % 10);
    PutHex4(message + 21, where.Segment);
    PutHex4(message + 26, where.Offset);
    EndRun({message, sizeof message - 1}, error);
}
