/*
 * Finds the ends of the lines that the inline ReadLine leaves over, and supplies the blocks they
 * come from. A line lying whole in the block is only pointed at; one that may reach the block's
 * edge is gathered piece by piece in Saved, with NextBlock called between pieces. Both ways pass
 * what exceeds 80 bytes to NoteDropped, and the value is measured last, from the kept bytes alone.
 */
#include "def_text.h"

#include <cstring>

namespace {

// A line already gathered in Saved returns at once, so a refill in the middle of it leaves the
// pieces so far untouched.
void SaveLine(DefLine& line) {
    if (line.Bytes == line.Saved.Bytes) return;
    line.Saved.Assign(line.View());
    line.Bytes = line.Saved.Bytes;
}

// DroppedInComment is not reset here: NoteDropped sets it afresh at a line's first dropped byte,
// so it means something only while DroppedBytes is not 0.
void StartLine(DefLine& line) {
    line.DroppedBytes = 0;
    line.DroppedValue = false;
    line.DroppedLineFeed = 0;
}

// Bytes past the first 80 of a line, whose first 80 bytes are at line.Bytes.
void NoteDropped(DefLine& line, const char* bytes, size_t size) {
    if (size == 0) return;
    if (line.DroppedBytes == 0) line.DroppedInComment = memchr(line.Bytes, ';', kMaxLineBytes) != nullptr;
    if (line.DroppedLineFeed == 0) {
        if (const void* lf = memchr(bytes, kLineFeed, size)) {
            // Counted over all pieces: with 100 bytes dropped earlier, an LF at index 4 of this
            // piece gives 105.
            line.DroppedLineFeed = line.DroppedBytes + static_cast<uint64_t>(static_cast<const char*>(lf) - bytes) + 1;
        }
    }
    line.DroppedBytes += size;
    for (size_t at = 0; at < size && !line.DroppedInComment; ++at) {
        if (bytes[at] == ';') line.DroppedInComment = true;
        else if (bytes[at] != ' ' && bytes[at] != '\t') line.DroppedValue = true;
    }
}

// With 70 bytes saved, a piece of 25 has 10 kept and 15 noted as dropped.
void Save(DefLine& line, const char* bytes, size_t size) {
    CountedString<kMaxLineBytes>& saved = line.Saved;
    size_t room = kMaxLineBytes - saved.Length;
    size_t kept = size > room ? room : size;
    memcpy(saved.Bytes + saved.Length, bytes, kept);
    saved.Length = static_cast<uint8_t>(saved.Length + kept);
    NoteDropped(line, bytes + kept, size - kept);
}

}  // namespace

// Nothing after a Ctrl-Z is ever looked at, so the block is cut there.
bool NextBlock(DefText& text, ErrorAddress where) {
    if (text.Ended) return false;
    // Must come before the refill, which overwrites the buffer line.Bytes may point into.
    SaveLine(text.Line);
    BlockReader& block = text.Block;
    size_t size = RefillBlock(block, where);
    text.BlockOffset = block.Offset - size;
    if (const void* ctrlZ = memchr(block.Buffer, kCtrlZ, size)) {
        // A Ctrl-Z at index 5 leaves five bytes to read; at index 0 none, and the result is false.
        block.End = static_cast<size_t>(static_cast<const char*>(ctrlZ) - block.Buffer);
        text.CtrlZOffset = static_cast<int64_t>(text.BlockOffset + block.End);
        text.Ended = true;
    } else if (size == 0) {
        text.Ended = true;
    }
    return block.End > 0;
}

// A line that may run over the edge of the block is put together in the
// line's own storage.
static void ReadLineAcrossBlocks(DefText& text) {
    BlockReader& block = text.Block;
    DefLine& line = text.Line;
    line.Saved.Length = 0;
    line.Bytes = line.Saved.Bytes;
    line.Length = 0;
    StartLine(line);
    while (HaveBytes(text, text.ReadPlace)) {
        const char* from = block.Buffer + block.Start;
        size_t size = UnreadBytes(block);
        const char* cr = static_cast<const char*>(memchr(from, kCarriageReturn, size));
        size_t length = cr ? static_cast<size_t>(cr - from) : size;
        Save(line, from, length);
        line.Length = line.Saved.Length;
        block.Start += length;
        if (cr) {
            ++block.Start;
            // The CR may be the block's last byte, so its LF is looked for in the next one.
            if (HaveBytes(text, text.ReadPlace) && block.Buffer[block.Start] == kLineFeed) ++block.Start;
            return;
        }
    }
}

bool ReadLineInGeneral(DefText& text) {
    BlockReader& block = text.Block;
    DefLine& line = text.Line;
    const char* from = block.Buffer + block.Start;
    size_t size = UnreadBytes(block);
    const char* cr = static_cast<const char*>(memchr(from, kCarriageReturn, size));
    // The line, the byte after its CR and a word are in the block: the line stays there.
    if (cr && cr + 1 < block.Buffer + block.End && size >= kLineWordBytes) {
        size_t length = static_cast<size_t>(cr - from);
        line.Bytes = from;
        line.Length = static_cast<uint8_t>(length < kMaxLineBytes ? length : kMaxLineBytes);
        StartLine(line);
        NoteDropped(line, from + line.Length, length - line.Length);
        block.Start += length + 1;
        if (block.Buffer[block.Start] == kLineFeed) ++block.Start;
    } else {
        ReadLineAcrossBlocks(text);
        if (block.Failure.Error) return false;
    }
    line.ValueLength = static_cast<uint8_t>(ValueOfLine(line.View()).size());
    return true;
}
