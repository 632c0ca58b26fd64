// The DEF file as a sequence of lines: a line ends at CR (with the LF right
// after it), the text ends at the end of the file or at the first Ctrl-Z, and
// only the first 80 bytes of a line are kept. The rules hold across the edges
// of the blocks the file is read in.
#pragma once

#include "block_io.h"
#include "byte_masks.h"
#include "config_entry.h"
#include "def_format.h"

#include <bit>
#include <cstdint>
#include <string_view>


// A line as read: its first 80 bytes, and of those the value. They stay
// where they are in the block and are saved into the line's own storage
// before that block is replaced, so a line is never copied unless it has to
// be. At least kLineWordBytes bytes can be read at Bytes, whatever Length.
struct DefLine {
    const char* Bytes = nullptr;
    uint8_t Length = 0;
    uint8_t ValueLength = 0;
    CountedString<kMaxLineBytes> Saved;
    // What of the line past its first 80 bytes was dropped. Only lines read
    // the general way set these, and every line of 64 bytes or more is.
    uint64_t DroppedBytes = 0;
    bool DroppedValue = false;  // a byte other than a blank before the line's first ";"
    bool DroppedInComment = false;  // a ";" came before the dropped bytes seen so far
    uint64_t DroppedLineFeed = 0;  // where the first LF among them is, from 1; 0: none

    std::string_view View() const { return {Bytes, Length}; }
    std::string_view Value() const { return {Bytes, ValueLength}; }
};

// The 64 bytes of the block from Start on, as bits: which are CRs and which
// are ";"s. Lines are found from these bits rather than from the bytes, so
// that finding the end of a line does not wait for the line before it.
struct LineWindow {
    size_t Start = 0;
    uint64_t Crs = 0;  // those not yet passed
    uint64_t Semicolons = 0;
};

struct DefText {
    BlockReader Block;
    ErrorAddress ReadPlace;
    ErrorAddress EndTestPlace;
    bool Ended = false;  // end of file or Ctrl-Z reached: nothing more is read
    DefLine Line;  // the last line read, saved before the block is refilled
    LineWindow Window;
    uint64_t BlockOffset = 0;  // file position of the block's first byte
    int64_t CtrlZOffset = -1;  // file position of the Ctrl-Z that ended the text, if one did
};

inline uint64_t NextByteOffset(const DefText& text) {
    return text.BlockOffset + text.Block.Start;
}

// Reads the next block, cut at a Ctrl-Z; false when the text has ended.
bool NextBlock(DefText& text, ErrorAddress where);

inline bool HaveBytes(DefText& text, ErrorAddress where) {
    return UnreadBytes(text.Block) > 0 || NextBlock(text, where);
}

inline bool TextEnded(DefText& text) {
    return !HaveBytes(text, text.EndTestPlace);
}

// Every other line; kept out of line so that the usual one stays short.
// False where a read fails inside the line: the text ends before it.
[[gnu::noinline]] bool ReadLineInGeneral(DefText& text);

// Sets the window on the next 64 bytes of the block; false when they are
// not all in it, or hold no CR.
inline bool LoadWindow(DefText& text) {
    const BlockReader& block = text.Block;
    if (UnreadBytes(block) < 64) return false;
    const char* from = block.Buffer + block.Start;
    text.Window = {block.Start, ByteMask64(from, kCarriageReturn), ByteMask64(from, ';')};
    return text.Window.Crs != 0;
}

// Reads the next line into text.Line: its first 80 bytes and its value; the
// rest of it and its line end are consumed. False when the text has ended,
// or a read has failed (text.Block.Failure).
// Always inlined: a call costs about as much as the usual line does.
[[gnu::always_inline]] inline bool ReadLine(DefText& text) {
    BlockReader& block = text.Block;
    LineWindow& window = text.Window;
    // The usual line: its CR is in the window, and the byte after the CR
    // and a word from the line's start are in the block. It is shorter
    // than 64 bytes, so none of it is cut.
    if (window.Crs != 0 || LoadWindow(text)) {
        size_t cr = window.Start + static_cast<size_t>(std::countr_zero(window.Crs));
        if (cr + kLineWordBytes <= block.End) {
            window.Crs &= window.Crs - 1;
            size_t length = cr - block.Start;
            uint64_t semicolons = window.Semicolons >> (block.Start - window.Start);
            size_t valueEnd = static_cast<size_t>(std::countr_zero(semicolons | uint64_t{1} << length));
            DefLine& line = text.Line;
            line.Bytes = block.Buffer + block.Start;
            line.Length = static_cast<uint8_t>(length);
            line.ValueLength = static_cast<uint8_t>(TrimmedLength(line.Bytes, valueEnd));
            block.Start = cr + (block.Buffer[cr + 1] == kLineFeed ? 2 : 1);
            return true;
        }
    }
    window.Crs = 0;
    if (TextEnded(text)) return false;
    return ReadLineInGeneral(text);
}
