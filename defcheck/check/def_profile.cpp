/*
 * Answers questions about a DEF text from its bytes alone, keeping nothing between calls.
 * ProfileOf gathers flags about the whole file, with the offset of the first lone LF and of the
 * first byte above 7F. Offsets become lines and columns in two ways: LineAndColumnOf steps through
 * lines as def2cfg splits them, while the editor functions also end a line at a lone LF or CR, so
 * one offset can have two line numbers.
 */
#include "def_profile.h"

#include "byte_masks.h"
#include "def_format.h"
#include "text_rules.h"

#include <cstring>

namespace {

uint64_t FirstLoneLineFeedOf(std::string_view bytes) {
    for (size_t at = bytes.find(kLineFeed); at != std::string_view::npos; at = bytes.find(kLineFeed, at + 1)) {
        if (IsLoneLineFeed(bytes, at)) return at;
    }
    return bytes.size();
}

// Whether a line, where CR, LF and CR LF each end one, has a value.
bool EditorLinesHoldValue(std::string_view bytes) {
    bool comment = false;
    for (char byte : bytes) {
        if (IsEditorLineBreak(byte)) comment = false;
        else if (byte == ';') comment = true;
        else if (!comment && byte != ' ' && byte != '\t') return true;
    }
    return false;
}

}  // namespace

FileProfile ProfileOf(std::string_view bytes) {
    FileProfile profile;
    profile.CarriageReturns = memchr(bytes.data(), kCarriageReturn, bytes.size()) != nullptr;
    // An LF as the first byte has no byte before it that could be a CR, so it is tested apart.
    if (!bytes.empty() && (bytes[0] == kLineFeed || HasLoneLineFeed(bytes.data(), bytes.size()))) {
        profile.LoneLineFeeds = true;
        profile.FirstLoneLineFeed = FirstLoneLineFeedOf(bytes);
    }
    // A character cut in two by the end of bytes is left out of the judgement, or valid UTF-8
    // could look broken there.
    size_t ascii = AsciiPrefix(bytes);
    if (ascii < bytes.size()) {
        profile.FirstUtf8 = ascii;
        profile.Utf8 = LooksLikeUtf8(Utf8WithoutCutCharacter(bytes.substr(ascii)));
    }
    profile.EditorValues = profile.LoneLineFeeds && EditorLinesHoldValue(bytes);
    // A CFG file's numbers may hold a CR byte, but hardly a CR LF.
    profile.Binary = memchr(bytes.data(), '\0', bytes.size()) != nullptr && bytes.find("\r\n") == std::string_view::npos;
    return profile;
}

LineAndColumn LineAndColumnOf(std::string_view bytes, uint64_t offset) {
    LineAndColumn place{1, 1};
    uint64_t lineStart = 0;
    for (LineSpan line = DefLineAt(bytes, 0); line.End < bytes.size() && line.End < offset; line = DefLineAt(bytes, line.Next)) {
        ++place.Line;
        lineStart = line.Next;
    }
    place.Column = static_cast<int64_t>(offset - lineStart) + 1;
    return place;
}

LineAndColumn EditorPlaceOf(std::string_view bytes, uint64_t offset) {
    LineAndColumn place{1, 1};
    uint64_t lineStart = 0;
    for (uint64_t at = 0; at < offset && at < bytes.size(); ++at) {
        if (!EndsEditorLine(bytes, static_cast<size_t>(at))) continue;
        ++place.Line;
        lineStart = at + 1;
    }
    place.Column = static_cast<int64_t>(offset - lineStart) + 1;
    return place;
}

int64_t EditorLineOf(std::string_view bytes, uint64_t offset) {
    return EditorPlaceOf(bytes, offset).Line;
}

int64_t EditorLineCount(std::string_view bytes) {
    bool endsLine = !bytes.empty() && IsEditorLineBreak(bytes.back());
    return EditorLineOf(bytes, bytes.size()) - endsLine;
}
