/*
 * Compares two texts line by line and writes the differences as unified diff hunks, and turns such
 * a diff into UTF-8 for showing. UnifiedDiff splits both texts into views, finds the changed
 * blocks, joins those that lie close together into one hunk and takes the context lines from the
 * old side. The views point into the two texts given, so a line is copied only when it is appended
 * to the result. DiffInUtf8 decides the encoding anew for each line.
 */
#include "line_diff.h"

#include "os.h"
#include "text_rules.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kContext = 3;

// Each view keeps its LF, so a last line without one differs from the same line with one. An empty
// text gives no lines.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

// Lines [OldFrom, OldTo) replaced by [NewFrom, NewTo).
struct Block {
    size_t OldFrom, OldTo, NewFrom, NewTo;
};

// Mending changes lines in place, and rarely drops or adds some: the lines
// alike at both ends are kept, and in between, where as many lines are left
// on each side, each pair is compared; else the part in between is one block.
std::vector<Block> ChangedBlocks(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail stops where the head ended, so no line is counted in both: with two equal lines
    // before and one after, head is 1, tail is 0 and the block is {1, 2, 1, 1}.
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    std::vector<Block> blocks;
    if (aEnd - head != bEnd - head) {
        if (head < aEnd || head < bEnd) blocks.push_back({head, aEnd, head, bEnd});
        return blocks;
    }
    for (size_t at = head; at < aEnd;) {
        if (a[at] == b[at]) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < aEnd && a[end] != b[end]) ++end;
        // The head is alike and the counts are equal here, so the same indexes hold for both
        // sides.
        blocks.push_back({at, end, at, end});
        at = end;
    }
    return blocks;
}

void PutLine(std::string& out, char mark, std::string_view line) {
    out.push_back(mark);
    out.append(line);
    if (line.empty() || line.back() != '\n') out.append("\n\\ No newline at end of file\n");
}

void PutRange(std::string& out, char sign, size_t from, size_t size) {
    out.push_back(sign);
    // Line numbers count from 1, but an empty range names the line before it: from 4 with size 7
    // gives "5,7", with size 0 "4,0".
    out.append(std::to_string(size == 0 ? from : from + 1));
    if (size != 1) out.append(",").append(std::to_string(size));
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view name) {
    std::vector<std::string_view> a = LinesOf(before), b = LinesOf(after);
    std::vector<Block> blocks = ChangedBlocks(a, b);
    if (blocks.empty()) return {};
    std::string out;
    out.append("--- ").append(name).append("\n+++ ").append(name).append("\n");
    for (size_t first = 0; first < blocks.size();) {
        size_t last = first;
        while (last + 1 < blocks.size() && blocks[last + 1].OldFrom - blocks[last].OldTo <= 2 * kContext) ++last;
        size_t oldFrom = blocks[first].OldFrom - std::min(kContext, blocks[first].OldFrom);
        // Context is alike on both sides, so the new side moves back by as many lines as the old
        // side had left before the block. The ends below are matched the same way.
        size_t newFrom = blocks[first].NewFrom - (blocks[first].OldFrom - oldFrom);
        size_t oldTo = std::min(a.size(), blocks[last].OldTo + kContext);
        size_t newTo = blocks[last].NewTo + (oldTo - blocks[last].OldTo);
        out.append("@@ ");
        PutRange(out, '-', oldFrom, oldTo - oldFrom);
        out.append(" ");
        PutRange(out, '+', newFrom, newTo - newFrom);
        out.append(" @@\n");
        size_t at = oldFrom;
        for (size_t i = first; i <= last; ++i) {
            const Block& block = blocks[i];
            for (; at < block.OldFrom; ++at) PutLine(out, ' ', a[at]);
            for (size_t line = block.OldFrom; line < block.OldTo; ++line) PutLine(out, '-', a[line]);
            for (size_t line = block.NewFrom; line < block.NewTo; ++line) PutLine(out, '+', b[line]);
            at = block.OldTo;
        }
        for (; at < oldTo; ++at) PutLine(out, ' ', a[at]);
        first = last + 1;
    }
    return out;
}

namespace {

void AppendSjisLineInUtf8(std::string_view line, std::string& shown) {
    for (size_t at = 0; at < line.size();) {
        unsigned char byte = static_cast<unsigned char>(line[at]);
        SjisCharacter character = byte < 0x80 ? SjisCharacter{1, true} : SjisCharacterAt(line, at);
        char utf8[8];
        size_t made = byte < 0x80 ? 0 : character.Whole ? OsShowSjisCharacter(line.data() + at, character.Size, utf8) : 0;
        if (byte < 0x80) {
            shown.push_back(line[at]);
        } else if (made > 0) {
            shown.append(utf8, made);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
            // Only this one byte was written, so the next is read afresh; a step of two would drop
            // it from the output.
            character.Size = 1;
        }
        at += character.Size;
    }
}

}  // namespace

std::string DiffInUtf8(std::string_view diff) {
    std::string shown;
    // A first guess, not a limit: two Shift-JIS bytes often become three, but a half-width
    // katakana grows from one to three.
    shown.reserve(diff.size() + diff.size() / 2);
    for (size_t start = 0; start < diff.size();) {
        size_t end = diff.find('\n', start);
        end = end == std::string_view::npos ? diff.size() : end + 1;
        std::string_view line = diff.substr(start, end - start);
        if (AsciiPrefix(line) == line.size() || LooksLikeUtf8(line)) shown.append(line);
        else AppendSjisLineInUtf8(line, shown);
        start = end;
    }
    return shown;
}
