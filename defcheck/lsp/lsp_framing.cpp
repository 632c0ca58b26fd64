/*
 * Splits a byte stream into messages. ReadFrame takes header lines byte by byte through the
 * reader's buffer until an empty line, then fills the body first from what the buffer still holds
 * and then straight from the source. Bytes of a following message stay in the buffer between Start
 * and End, so one FrameReader has to serve all the calls on a stream. FrameOf builds the same
 * framing for output.
 */
#include "lsp_framing.h"

#include "text_rules.h"

#include <algorithm>

namespace {

// The next byte, or -1 at the end of the input, -2 when reading failed.
int NextByte(FrameReader& reader) {
    if (reader.Start == reader.End) {
        int64_t got = reader.Source.Read(reader.Source.Context, reader.Buffer, sizeof reader.Buffer);
        if (got < 0) return -2;
        if (got == 0) return -1;
        reader.Start = 0;
        reader.End = static_cast<size_t>(got);
    }
    // Without the unsigned cast, a byte 0xFF could come out as -1 and pass for the end of the
    // input.
    return static_cast<unsigned char>(reader.Buffer[reader.Start++]);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The length, or -1 when the text is no decimal number, or a number past
// the limit (kMaxMessageBytes + 1).
int64_t ParseLength(std::string_view text) {
    if (text.empty()) return -1;
    uint64_t length = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return -1;
        length = length * 10 + static_cast<uint64_t>(digit - '0');
        // Stopping here keeps the product from overflowing, however many digits follow. The rest
        // is not looked at, so "99999999x" counts as too long, not as malformed.
        if (length > kMaxMessageBytes) return static_cast<int64_t>(kMaxMessageBytes + 1);
    }
    return static_cast<int64_t>(length);
}

enum class LineStatus { Line, EndOfInput, TooLong, ReadFailed };

// One header line without its CR LF (a bare LF ends one too).
LineStatus ReadHeaderLine(FrameReader& reader, char* line, size_t& length, bool& anyByte) {
    length = 0;
    for (;;) {
        int byte = NextByte(reader);
        if (byte == -2) return LineStatus::ReadFailed;
        if (byte == -1) return LineStatus::EndOfInput;
        anyByte = true;
        if (byte == '\n') {
            if (length > 0 && line[length - 1] == '\r') --length;
            return LineStatus::Line;
        }
        // The CR counts towards the limit, the LF does not, as it is tested first.
        if (length == kMaxHeaderLineBytes) return LineStatus::TooLong;
        line[length++] = static_cast<char>(byte);
    }
}

}  // namespace

FrameStatus ReadFrame(FrameReader& reader, std::string& body) {
    char line[kMaxHeaderLineBytes];
    int64_t length = -2;  // -2: no Content-Length line yet
    bool anyByte = false;
    for (;;) {
        size_t size = 0;
        LineStatus status = ReadHeaderLine(reader, line, size, anyByte);
        if (status == LineStatus::ReadFailed) return FrameStatus::ReadFailed;
        if (status == LineStatus::TooLong) return FrameStatus::BadHeader;
        // An end before the first header byte is a normal close; after it, even within the header,
        // the message is cut off.
        if (status == LineStatus::EndOfInput) return anyByte ? FrameStatus::Truncated : FrameStatus::EndOfInput;
        std::string_view text(line, size);
        if (text.empty()) break;
        size_t colon = text.find(':');
        if (colon == std::string_view::npos) return FrameStatus::BadHeader;
        if (!SameIgnoringCase(Trimmed(text.substr(0, colon)), "Content-Length")) continue;
        // If the header repeats, the last one wins.
        length = ParseLength(Trimmed(text.substr(colon + 1)));
        if (length == -1) return FrameStatus::BadHeader;
    }
    if (length == -2) return FrameStatus::NoLength;
    if (static_cast<uint64_t>(length) > kMaxMessageBytes) return FrameStatus::TooLong;
    // Read straight into the body, made larger as the bytes come (at most
    // twice what came): a string made to its size first would be filled
    // with zeros to no end.
    size_t size = static_cast<size_t>(length);
    // The buffer may hold less than the body or run into the next message, so only the smaller
    // part is taken.
    size_t have = std::min(reader.End - reader.Start, size);
    body.reserve(size);
    body.assign(reader.Buffer + reader.Start, have);
    reader.Start += have;
    while (have < size) {
        // Grows only when full: with 1000 of 200000 bytes buffered, the sizes go 65536, 131072,
        // 200000. The buffer size as a minimum gets it going from zero bytes.
        if (have == body.size()) body.resize(std::min(size, std::max(2 * have, sizeof reader.Buffer)));
        // Asking for no more than the body's free room keeps the next message's bytes in the
        // source.
        int64_t got = reader.Source.Read(reader.Source.Context, body.data() + have, body.size() - have);
        if (got < 0) return FrameStatus::ReadFailed;
        if (got == 0) return FrameStatus::Truncated;
        have += static_cast<size_t>(got);
    }
    return FrameStatus::Message;
}

std::string_view FrameProblemText(FrameStatus status) {
    switch (status) {
    case FrameStatus::Message: return "a message";
    case FrameStatus::EndOfInput: return "the input ended";
    case FrameStatus::NoLength: return "a message header without Content-Length";
    case FrameStatus::BadHeader: return "a message header line that is too long or has no number for Content-Length";
    // The size is spelled out here, so it has to change along with kMaxMessageBytes.
    case FrameStatus::TooLong: return "a message longer than 64 MiB";
    case FrameStatus::Truncated: return "the input ended inside a message";
    case FrameStatus::ReadFailed: return "standard input could not be read";
    }
    return "";
}

std::string FrameOf(std::string_view body) {
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body);
    return frame;
}
