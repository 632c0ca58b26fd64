#include "check_def.h"
#include "finding_order.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Emptied by Check before a run, so the findings of one run can't show up in the next. It has no
// lock: two checks must not run at the same time.
std::vector<Finding> Collected;

// The unnamed argument is the context pointer that Check passes beside this function. It is null
// there, as the findings go to Collected.
void Collect(void*, const Finding& finding) {
    Collected.push_back(finding);
}

// The room is freed on return, while the tests read Value.View() and Other.View() afterwards. A
// finding must therefore not refer to memory in the room, nor to the input, which is a temporary
// string in TextCutTail.
std::vector<Finding> Check(const std::string& bytes) {
    Collected.clear();
    auto room = std::make_unique<DefCheckRoom>();
    CheckDefBytes(*room, bytes, {{Collect, nullptr}});
    return Collected;
}

// The last line gets its CR LF too, so that results can be joined with + into a longer file.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\r\n";
    return all;
}

std::string Entry(int i, int field = -1, const std::string& value = {}) {
    std::string values[6] = {"Entry " + std::to_string(i), std::to_string(i), "TRUE", "FALSE", "-1", "300"};
    if (field >= 0) values[field] = value;
    return Lines({values[0], values[1], values[2], values[3], values[4], values[5]});
}

// Gives the first match, or null if there is none. The pointer leads into the caller's vector,
// which must outlive it.
const Finding* Find(const std::vector<Finding>& findings, Message what) {
    for (const Finding& finding : findings) {
        if (finding.What == what) return &finding;
    }
    return nullptr;
}

// Offsets count from 0, lines and columns from 1: the first byte of a file is 0, 1, 1.
void ExpectPlace(const FilePlace& place, uint64_t offset, int64_t line, int64_t column) {
    EXPECT_EQ(place.Offset, offset);
    EXPECT_EQ(place.Line, line);
    EXPECT_EQ(place.Column, column);
}

// The bytes with the finding's fixes made, the last one first.
std::string Fixed(std::string bytes, const Finding& finding) {
    std::vector<const Fix*> fixes;
    for (uint8_t at = 0; at < finding.FixCount; ++at) fixes.push_back(&finding.Fixes[at]);
    // The offsets of the fixes refer to the bytes before any change. A replacement of another
    // length shifts what lies behind it, so going from the highest start down keeps the offsets
    // still to be used right. This needs fixes that don't overlap.
    std::sort(fixes.begin(), fixes.end(), [](const Fix* a, const Fix* b) { return a->Range.Start.Offset > b->Range.Start.Offset; });
    for (const Fix* fix : fixes) {
        uint64_t start = fix->Range.Start.Offset;
        // The end offset is the first byte that stays. Empty Bytes delete the range, and an empty
        // range makes this an insertion.
        bytes.replace(start, fix->Range.End.Offset - start, std::string(fix->Bytes.View()));
    }
    return bytes;
}

TEST(FindingRanges, TextCutTail) {
    std::string first = Entry(1);
    std::string text(50, 'A');
    std::vector<Finding> findings = Check(first + Entry(2, 0, text));
    ASSERT_EQ(findings.size(), 1u);
    const Finding& cut = findings[0];
    EXPECT_EQ(cut.What, Message::TextCut);
    EXPECT_EQ(cut.EntryNo, 2);
    EXPECT_EQ(cut.Field, 0);
    // The first 40 bytes of the text stay, so the cut part starts in column 41 and ends before
    // column 51. Numbers.Bytes tells the whole length, 50, not the 10 bytes cut.
    ExpectPlace(cut.Range.Start, first.size() + 40, 7, 41);
    ExpectPlace(cut.Range.End, first.size() + 50, 7, 51);
    EXPECT_EQ(cut.Numbers.Bytes, 50);
    EXPECT_EQ(cut.Other.View(), text.substr(0, 40));
}

TEST(FindingRanges, BytesPastTheEightieth) {
    std::string first = Entry(1);
    std::string line = "5" + std::string(99, ' ');  // 100 bytes
    std::string bytes = first + Entry(2, 1, line);
    std::vector<Finding> findings = Check(bytes);
    ASSERT_EQ(findings.size(), 1u);
    const Finding& longLine = findings[0];
    EXPECT_EQ(longLine.What, Message::LongLineBlanks);
    uint64_t lineStart = bytes.find(line);
    ExpectPlace(longLine.Range.Start, lineStart + 80, 8, 81);
    ExpectPlace(longLine.Range.End, lineStart + 100, 8, 101);
    EXPECT_EQ(longLine.Numbers.Bytes, 100);
    EXPECT_EQ(longLine.Value.View(), "5");
}

TEST(FindingRanges, MalformedValue) {
    std::string first = Entry(1);
    std::string bytes = first + Entry(2, 4, "  12x ; twelve");
    std::vector<Finding> findings = Check(bytes);
    ASSERT_EQ(findings.size(), 1u);
    const Finding& bad = findings[0];
    EXPECT_EQ(bad.What, Message::MalformedInteger);
    EXPECT_EQ(bad.EntryNo, 2);
    EXPECT_EQ(bad.Field, 4);
    uint64_t lineStart = bytes.find("  12x");
    ExpectPlace(bad.Range.Start, lineStart, 11, 1);
    ExpectPlace(bad.Range.End, lineStart + 5, 11, 6);
    EXPECT_EQ(bad.Value.View(), "  12x");
}

struct FixCase {
    const char* Name;
    std::string Bytes;
    Message What;
};

// Findings of other severities don't count, so a fixed file may still have some.
int64_t Errors(const std::vector<Finding>& findings) {
    return std::count_if(findings.begin(), findings.end(),
                         [](const Finding& f) { return SeverityOf(f.What) == Severity::Error; });
}

// Each fixture has the one error: its fix leaves none.
TEST(FindingFixes, MakingTheFixLeavesNoSuchFinding) {
    std::string two = Entry(1) + Entry(2);
    const FixCase cases[] = {
        {"letter O for zero", Entry(1) + Entry(2, 1, "3O") + Entry(3), Message::LetterOForZero},
        {"lower-case o", Entry(1, 5, "-1o0"), Message::LetterOForZero},
        {"tab before an integer", Entry(1, 5, "\t300"), Message::TabBeforeInteger},
        {"tabs and spaces before an integer", Entry(1, 4, "\t \t-1 ; minus one"), Message::TabBeforeInteger},
        {"blank before a flag", Entry(1) + Entry(2, 2, " TRUE"), Message::BlankBeforeFlag},
        {"tab before a flag", Entry(1, 3, "\t FALSE"), Message::BlankBeforeFlag},
        {"a blank line after the last entry", two + "\r\n", Message::AfterLastEntry},
        {"comment lines after the last entry", two + "; one\r\n\r\n  ; two\r\n", Message::AfterLastEntry},
        {"a comment without a line end after the last entry", two + "; one", Message::AfterLastEntry},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF; made by an editor\r\n" + two, Message::ByteOrderMarkValue},
        {"a byte-order mark before the first text", "\xEF\xBB\xBF" + two, Message::ByteOrderMark},
        {"digits and a semicolon typed in full-width mode", Entry(1, 1, "\x82\x57\x82\x4f\x81\x47\x95\x9d"), Message::FullWidthInput},
        {"a flag, a space and a semicolon typed in full-width mode", Entry(1, 2, "TRUE\x81\x40\x81\x47x"), Message::FullWidthInputFlag},
        {"a # after a value", Entry(1, 5, "300 # key"), Message::HashComment},
        {"a # line between entries", Entry(1) + "# entry 2\r\n" + Entry(2) + Entry(3), Message::MalformedInteger},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Finding> findings = Check(c.Bytes);
        const Finding* found = Find(findings, c.What);
        // A failed ASSERT leaves the whole test, so the rows after it don't run.
        ASSERT_NE(found, nullptr);
        ASSERT_GT(found->FixCount, 0u);
        Finding finding = *found;
        std::string fixed = Fixed(c.Bytes, finding);
        std::vector<Finding> after = Check(fixed);
        // The named finding must be gone whatever its severity, and the fix must not have brought
        // in an error of another kind.
        EXPECT_EQ(Find(after, c.What), nullptr) << fixed;
        EXPECT_EQ(Errors(after), 0) << fixed;
    }
}

// The mark on a line that is nothing else: the line's value is the mark.
TEST(FindingFixes, ByteOrderMarkAlone) {
    std::string bytes = "\xEF\xBB\xBF\r\n" + Entry(1);
    std::vector<Finding> findings = Check(bytes);
    const Finding* mark = Find(findings, Message::ByteOrderMarkValue);
    ASSERT_NE(mark, nullptr);
    ExpectPlace(mark->Range.Start, 0, 1, 1);
    ExpectPlace(mark->Range.End, 3, 1, 4);
    std::vector<Finding> after = Check(Fixed(bytes, *mark));
    // Both messages are ruled out, so the fix can't merely turn one mark finding into the other.
    // Further findings in the fixed bytes are not looked at here.
    EXPECT_EQ(Find(after, Message::ByteOrderMarkValue), nullptr);
    EXPECT_EQ(Find(after, Message::ByteOrderMark), nullptr);
}

// The fix of lines after the last entry takes them all, from the line after
// the last value to the end, and the note points at where they start.
TEST(FindingFixes, AfterTheLastEntryRange) {
    std::string two = Entry(1) + Entry(2);
    std::vector<Finding> findings = Check(two + "; one\r\n\r\n; two\r\n");
    ASSERT_EQ(findings.size(), 1u);
    const Finding& after = findings[0];
    ASSERT_EQ(after.FixCount, 1u);
    ExpectPlace(after.Fixes[0].Range.Start, two.size(), 13, 1);
    EXPECT_EQ(after.Fixes[0].Range.End.Offset, two.size() + 16);
    EXPECT_TRUE(after.Fixes[0].Bytes.View().empty());
    ASSERT_EQ(after.NoteCount, 1u);
    EXPECT_EQ(after.Notes[0].What, Message::AfterLastEntryStart);
    ExpectPlace(after.Notes[0].Range.Start, two.size(), 13, 1);
}

// What the first block tells of the whole file: the place each finding
// names, from its first byte to past its last.
TEST(FindingRanges, WholeFileFindings) {
    std::string two = Entry(1) + Entry(2);
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* Name;
        // Where a row uses substr(9), it drops "Entry 1" and its line end, and the row's own first
        // line becomes the text. The binary rows pass a length because a zero byte would otherwise
        // end the string early.
        std::string Bytes;
        Message What;
        // Counted from the start of the file, with the mark's three bytes: E9 is at offset 2
        // without a mark and at 5 with one. For a UTF-8 file the range is the first byte of the
        // character alone.
        uint64_t Start, End;
        int64_t Column;
    } cases[] = {
        {"binary file", std::string("AB\0CD\nEF", 8), Message::BinaryFile, 0, 8, 1},  // where def2cfg fails: the line
        {"binary file after a mark", mark + std::string("AB\0CD", 5), Message::BinaryFile, 0, 8, 1},
        {"utf-8 file", "AB\xE9\x9F\xB3\r\n" + Entry(1).substr(9), Message::Utf8File, 2, 3, 3},
        {"utf-8 file after a mark", mark + "AB\xE9\x9F\xB3\r\n" + Entry(1).substr(9), Message::Utf8File, 5, 6, 6},
        {"lone LF after a mark", mark + "A\nB\r\n" + two.substr(9), Message::MixedLineEnds, 4, 5, 5},
        {"LF line ends", "A\nB\n", Message::LfLineEnds, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Finding> findings = Check(c.Bytes);
        const Finding* found = Find(findings, c.What);
        ASSERT_NE(found, nullptr);
        ExpectPlace(found->Range.Start, c.Start, 1, c.Column);
        ExpectPlace(found->Range.End, c.End, 1, c.Column + static_cast<int64_t>(c.End - c.Start));
    }
}

// A shift note names where the check goes on: the whole value line that
// starts the next entry.
TEST(FindingRanges, ShiftNoteRange) {
    std::string first = Entry(1);
    std::string bytes = first + "5\r\n" + Entry(2) + Entry(3);
    std::vector<Finding> findings = Check(bytes);
    ASSERT_EQ(findings.size(), 1u);
    ASSERT_EQ(findings[0].NoteCount, 1u);
    const AttachedNote& note = findings[0].Notes[0];
    EXPECT_EQ(note.Numbers.ShiftedEntry, 1);  // entry 1 has a line too many
    EXPECT_EQ(note.Numbers.ResumeEntry, 2);   // the check goes on with entry 2
    uint64_t start = first.size() + 3;
    ExpectPlace(note.Range.Start, start, 8, 1);
    ExpectPlace(note.Range.End, start + 7, 8, 8);  // "Entry 2"
}

// Findings come in the order of their places, line then column, those about
// the whole file among them where they stand; of one place, in the order
// the checks made them.
TEST(FindingOrder, ByLineThenColumn) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::pair<int64_t, int64_t>> Places;
    } cases[] = {
        // The mark at 1:1, the first LF alone at 1:13, the end of the one line def2cfg reads at 1:1.
        {"a byte-order mark and LF line ends", "\xEF\xBB\xBF" "Entry 1 ; c\n3O\nTRUE\nFALSE\n1\n2\n", {{1, 1}, {1, 1}, {1, 15}}},
        // The Ctrl-Z at 7:4 ends the text of entry 2, whose end is told at its line's start.
        {"a Ctrl-Z inside a text", Entry(1) + "Ent\x1Ary 2\r\n" + Entry(3), {{7, 1}, {7, 4}}},
        // An error on line 2 before the mixed line ends first seen on line 7.
        {"an error before mixed line ends", Entry(1, 1, "3O") + "Entry 2\n1\r\nTRUE\r\nFALSE\r\n-1\r\n300\r\n", {{2, 1}, {7, 8}, {8, 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<std::pair<int64_t, int64_t>> places;
        for (const Finding& finding : Check(test.Bytes)) places.emplace_back(finding.Range.Start.Line, finding.Range.Start.Column);
        EXPECT_EQ(places, test.Places);
    }
}

// More findings of one line than are held at once: none lost, and those
// held still in order.
TEST(FindingOrder, MoreOfOneLineThanItHolds) {
    std::vector<Finding> out;
    FindingOrder order;
    StartOrder(order, {[](void* context, const Finding& finding) { static_cast<std::vector<Finding>*>(context)->push_back(finding); }, &out});
    Finding finding{};
    for (int64_t column = 2 * kMaxHeldFindings; column > 0; --column) {
        finding.Range.Start = {static_cast<uint64_t>(column), 5, column};
        finding.EntryNo = column;
        TakeInOrder(&order, finding);
    }
    finding.Range.Start = {100, 6, 1};
    finding.EntryNo = 0;
    TakeInOrder(&order, finding);
    FlushOrder(order);
    ASSERT_EQ(out.size(), 2 * kMaxHeldFindings + 1);
    std::vector<int64_t> entries;
    for (const Finding& told : out) entries.push_back(told.EntryNo);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end());
    // Each handed on to make room was the first held; those held at the end go in order.
    for (size_t at = kMaxHeldFindings; at + 2 < out.size(); ++at) {
        EXPECT_LT(out[at].Range.Start.Column, out[at + 1].Range.Start.Column);
    }
    EXPECT_EQ(out.back().Range.Start.Line, 6);
}

}  // namespace
