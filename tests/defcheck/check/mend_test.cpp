#include "check_def.h"
#include "line_diff.h"
#include "mend.h"
#include "os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
    std::string all;
    for (const std::string& line : lines) all += line + end;
    return all;
}

// ASCII as it is, and the one character these tests convert: anything else
// has no form.
size_t FakeConvert(const char* utf8, size_t size, char* out, size_t room) {
    std::string made;
    for (size_t at = 0; at < size;) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            made += utf8[at++];
        } else if (size - at >= 3 && std::memcmp(utf8 + at, "\xE9\x9F\xB3", 3) == 0) {  // 音
            made += "\x89\xB9";
            at += 3;
        } else {
            return kOsNoConversion;
        }
    }
    if (made.size() > room) return kOsNoConversion;
    made.copy(out, made.size());
    return made.size();
}

std::string Entry(const std::string& text, const std::string& flag = "TRUE", const std::string& int2 = "-1", const char* end = "\r\n") {
    return Lines({text, "1", flag, "FALSE", int2, "300"}, end);
}

TEST(Mend, MakesTheWholeFileRightBeforeItsValues) {
    MendResult mended = MendDef("\xEF\xBB\xBF" + Entry("\xE9\x9F\xB3", "TRUE", "3O", "\n"), FakeConvert);
    EXPECT_TRUE(mended.Refusals.empty());
    EXPECT_EQ(mended.Text, Entry("\x89\xB9", "TRUE", "30"));
    ASSERT_EQ(mended.Changes.size(), 4u);
    // In the order of the places of the findings: the mark, the first UTF-8, the first LF.
    EXPECT_EQ(CodeOf(mended.Changes[0].What), "byte-order-mark");
    EXPECT_EQ(CodeOf(mended.Changes[1].What), "utf8-file");
    EXPECT_EQ(CodeOf(mended.Changes[2].What), "lf-line-ends");
    EXPECT_EQ(mended.Changes[2].Numbers.Lines, 6);
    EXPECT_EQ(CodeOf(mended.Changes[3].What), "letter-o-for-zero");
    // Once mended, nothing more.
    MendResult again = MendDef(mended.Text, FakeConvert);
    EXPECT_TRUE(again.Changes.empty());
    EXPECT_EQ(again.Text, mended.Text);
}

TEST(Mend, FollowsAFixThatShowsTheNext) {
    // A full-width space and semicolon after a flag.
    MendResult mended = MendDef(Entry("Entry", "TRUE\x81@\x81G x"), FakeConvert);
    EXPECT_EQ(mended.Text.substr(0, 14), "Entry\r\n1\r\nTRUE");
    EXPECT_GE(mended.Changes.size(), 1u);
    EXPECT_TRUE(MendDef(mended.Text, FakeConvert).Changes.empty());
    size_t findings = 0;
    auto room = std::make_unique<DefCheckRoom>();
    CheckDefBytes(*room, mended.Text, {{[](void* count, const Finding&) { ++*static_cast<size_t*>(count); }, &findings}});
    EXPECT_EQ(findings, 0u);
}

TEST(Mend, NamesEachCharacterWithoutAShiftJisFormAndKeepsTheText) {
    std::string original = Entry("a\xE2\x99\xA5 \xE9\x9F\xB3 \xE2\x98\xBA", "TRUE", "-1", "\n");
    MendResult mended = MendDef(original, FakeConvert);
    EXPECT_EQ(mended.Text, original);
    ASSERT_EQ(mended.Refusals.size(), 2u);
    EXPECT_EQ(mended.Refusals[0].What, Message::NotShiftJisFix);
    EXPECT_EQ(mended.Refusals[0].Numbers.CodePoint, 0x2665);
    EXPECT_EQ(mended.Refusals[0].Range.Start.Line, 1);
    EXPECT_EQ(mended.Refusals[0].Range.Start.Column, 2);
    EXPECT_EQ(mended.Refusals[1].Numbers.CodePoint, 0x263A);
    EXPECT_EQ(mended.Refusals[1].Range.Start.Column, 10);
    EXPECT_TRUE(MendDef(original, nullptr).Refusals.size() == 1);
}

TEST(Mend, KeepsCommentsAndWhatFollowsACtrlZ) {
    std::string commented = Entry("Entry") + "; the end\r\n";
    EXPECT_TRUE(MendDef(commented, FakeConvert).Changes.empty());
    std::string after = Entry("Entry") + "\x1a" + "junk\nmore\n";
    EXPECT_EQ(MendDef(after, FakeConvert).Text, after);
}

TEST(LineDiff, ShowsChangedLinesWithTheirContext) {
    EXPECT_EQ(UnifiedDiff("a\nb\n", "a\nb\n", "F"), "");
    EXPECT_EQ(UnifiedDiff("1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nV\n6\n7\n8\n9\n", "F"),
              "--- F\n+++ F\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n");
    // Apart by more than twice the context: two hunks.
    std::string many;
    for (int i = 1; i <= 20; ++i) many += std::to_string(i) + "\n";
    std::string changed = many;
    changed.replace(0, 1, "X");
    changed.replace(changed.find("20"), 2, "Y");
    EXPECT_EQ(UnifiedDiff(many, changed, "F"),
              "--- F\n+++ F\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+Y\n");
    EXPECT_EQ(UnifiedDiff("a\nb\n\n\n", "a\nb\n", "F"), "--- F\n+++ F\n@@ -1,4 +1,2 @@\n a\n b\n-\n-\n");
    EXPECT_EQ(UnifiedDiff("a\nb", "a\nc\n", "F"), "--- F\n+++ F\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n");
}

}  // namespace
