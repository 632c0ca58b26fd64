// The language server's messages on the wire: a header of "Name: value"
// lines, each ended by CR LF, an empty line, and then as many bytes of JSON
// as its Content-Length says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A message longer than this is taken for a broken stream, not read.
constexpr uint64_t kMaxMessageBytes = uint64_t{64} << 20;
constexpr size_t kMaxHeaderLineBytes = 1024;

// Where the bytes come from: Read returns how many it put at buffer, 0 at
// the end of the input and -1 when reading failed.
struct ByteSource {
    int64_t (*Read)(void* context, char* buffer, size_t size);
    void* Context;
};

struct FrameReader {
    ByteSource Source;
    char Buffer[65536];
    size_t Start = 0;
    size_t End = 0;
};

enum class FrameStatus {
    Message,
    EndOfInput,    // the input ended between messages
    NoLength,      // a header without Content-Length
    BadHeader,     // a header line that is too long, or a length that is no number
    TooLong,       // a length over kMaxMessageBytes
    Truncated,     // the input ended inside a message
    ReadFailed,
};

// The next message's body into body; on anything but Message the stream
// cannot be read on.
FrameStatus ReadFrame(FrameReader& reader, std::string& body);
std::string_view FrameProblemText(FrameStatus status);

// The body with its header, as it goes out.
std::string FrameOf(std::string_view body);
