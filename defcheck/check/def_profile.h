// What the start of a DEF file tells of the whole of it: how its lines
// end, whether it is UTF-8 or no text at all, and a Ctrl-Z that cuts it
// short. The first block is the whole file for files of the usual size;
// for a longer one it speaks for the rest.
#pragma once

#include <cstdint>
#include <string_view>

struct FileProfile {
    bool LoneLineFeeds = false;  // an LF without a CR before it
    bool CarriageReturns = false;
    uint64_t FirstLoneLineFeed = 0;  // its offset
    bool Utf8 = false;  // its texts are UTF-8: valid, with characters of several bytes
    uint64_t FirstUtf8 = 0;  // offset of the first byte above 7F
    bool Binary = false;  // NUL bytes and no CR LF: not a text
    bool EditorValues = false;  // a value on a line as an editor shows the lines
};

// bytes: the text from the start of the file, up to a Ctrl-Z that ends it.
FileProfile ProfileOf(std::string_view bytes);

// The line def2cfg counts the offset in (from 1) and its column (from 1),
// for an offset within bytes.
struct LineAndColumn {
    int64_t Line;
    int64_t Column;
};
LineAndColumn LineAndColumnOf(std::string_view bytes, uint64_t offset);

// The line an editor shows the offset on, counted from the start of bytes
// from 1 (each CR LF, CR or LF ends one), and the byte in it, from 1.
LineAndColumn EditorPlaceOf(std::string_view bytes, uint64_t offset);
int64_t EditorLineOf(std::string_view bytes, uint64_t offset);
// The lines an editor shows of bytes: a line end that ends them starts no
// line of its own.
int64_t EditorLineCount(std::string_view bytes);
