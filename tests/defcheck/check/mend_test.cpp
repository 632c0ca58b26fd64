#include "check_def.h"
#include "line_diff.h"
#include "mend.h"
#include "messages.h"
#include "os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
            // One character without a form fails the whole call, and nothing is written to out.
            return kOsNoConversion;
        }
    }
    if (made.size() > room) return kOsNoConversion;
    // No zero byte is added: the caller must go by the returned size.
    made.copy(out, made.size());
    return made.size();
}

std::string Entry(const std::string& text, const std::string& flag = "TRUE", const std::string& int2 = "-1", const char* end = "\r\n") {
    return Lines({text, "1", flag, "FALSE", int2, "300"}, end);
}

// The mending, and each change it told, in the order told.
struct MendListed : MendResult {
    std::vector<Finding> Told;
};

MendListed MendListing(std::string_view original, SjisConverter convert) {
    MendListed listed;
    FindingSink tell{[](void* list, const Finding& change) { static_cast<std::vector<Finding>*>(list)->push_back(change); }, &listed.Told};
    static_cast<MendResult&>(listed) = MendDef(original, convert, tell);
    return listed;
}

TEST(Mend, MakesTheWholeFileRightBeforeItsValues) {
    MendListed mended = MendListing("\xEF\xBB\xBF" + Entry("\xE9\x9F\xB3", "TRUE", "3O", "\n"), FakeConvert);
    EXPECT_TRUE(mended.Refusals.empty());
    EXPECT_EQ(mended.Text, Entry("\x89\xB9", "TRUE", "30"));
    ASSERT_EQ(mended.Told.size(), 4u);
    EXPECT_EQ(mended.Changes, 4u);
    // In the order of the places of the findings: the mark, the first UTF-8, the first LF.
    EXPECT_EQ(CodeOf(mended.Told[0].What), "byte-order-mark");
    EXPECT_EQ(CodeOf(mended.Told[1].What), "utf8-file");
    EXPECT_EQ(CodeOf(mended.Told[2].What), "lf-line-ends");
    EXPECT_EQ(mended.Told[2].Numbers.Lines, 6);
    EXPECT_EQ(CodeOf(mended.Told[3].What), "letter-o-for-zero");
    // Once mended, nothing more.
    MendResult again = MendDef(mended.Text, FakeConvert);
    EXPECT_EQ(again.Changes, 0u);
    EXPECT_EQ(again.Text, mended.Text);
}

// A system that converts every character, to あ: what it does with the
// characters systems convert differently does not count.
size_t ConvertAnything(const char* utf8, size_t size, char* out, size_t room) {
    std::string made;
    for (size_t at = 0; at < size; ++at) {
        unsigned char byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) made += utf8[at];
        else if (byte >= 0xC0) made += "\x82\xA0";
    }
    if (made.size() > room) return kOsNoConversion;
    made.copy(out, made.size());
    return made.size();
}

// The seven look-alikes as JIS X 0208 has them, each told; ¥ and ‾ refused,
// whatever the system would make of them.
TEST(Mend, ConvertsTheCharactersSystemsDifferOnTheSameEverywhere) {
    MendListed mended = MendListing(Entry("\xE3\x80\x9C\xC2\xA2\xC2\xA3\xC2\xAC\xE2\x80\x94\xE2\x80\x96\xE2\x88\x92\xE9\x9F\xB3"), ConvertAnything);
    ASSERT_TRUE(mended.Refusals.empty());
    EXPECT_EQ(mended.Text, Entry("\x81\x60\x81\x91\x81\x92\x81\xCA\x81\x5C\x81\x61\x81\x7C\x82\xA0"));
    std::vector<std::pair<int64_t, int64_t>> told;
    for (const Finding& change : mended.Told) {
        if (CodeOf(change.What) == "look-alike") told.push_back({change.Numbers.CodePoint, change.Numbers.LookAlike});
    }
    EXPECT_EQ(told, (std::vector<std::pair<int64_t, int64_t>>{{0x301C, 0xFF5E}, {0xA2, 0xFFE0}, {0xA3, 0xFFE1}, {0xAC, 0xFFE2},
                                                              {0x2014, 0x2015}, {0x2016, 0x2225}, {0x2212, 0xFF0D}}));
    for (const char* apart : {"\xC2\xA5" "100", "\xE2\x80\xBE"}) {
        MendResult refused = MendDef(Entry(apart), ConvertAnything);
        ASSERT_EQ(refused.Refusals.size(), 1u) << apart;
        EXPECT_EQ(CodeOf(refused.Refusals[0].What), "not-shift-jis");
        EXPECT_EQ(refused.Text, Entry(apart));
    }
}

TEST(Mend, FollowsAFixThatShowsTheNext) {
    // A full-width space and semicolon after a flag.
    MendResult mended = MendDef(Entry("Entry", "TRUE\x81@\x81G x"), FakeConvert);
    EXPECT_EQ(mended.Text.substr(0, 14), "Entry\r\n1\r\nTRUE");
    EXPECT_GE(mended.Changes, 1u);
    EXPECT_EQ(MendDef(mended.Text, FakeConvert).Changes, 0u);
    size_t findings = 0;
    auto room = std::make_unique<DefCheckRoom>();
    CheckDefBytes(*room, mended.Text, {{[](void* count, const Finding&) { ++*static_cast<size_t*>(count); }, &findings}});
    EXPECT_EQ(findings, 0u);
}

TEST(Mend, NamesEachCharacterWithoutAShiftJisFormAndKeepsTheText) {
    std::string original = Entry("a\xE2\x99\xA5 \xE9\x9F\xB3 \xE2\x98\xBA", "TRUE", "-1", "\n");
    MendResult mended = MendDef(original, FakeConvert);
    // A refusal leaves the whole file alone: the LF ends stay, and so does the character that
    // could be converted.
    EXPECT_EQ(mended.Text, original);
    ASSERT_EQ(mended.Refusals.size(), 2u);
    EXPECT_EQ(mended.Refusals[0].What, Message::NotShiftJisFix);
    EXPECT_EQ(mended.Refusals[0].Numbers.CodePoint, 0x2665);
    EXPECT_EQ(mended.Refusals[0].Range.Start.Line, 1);
    EXPECT_EQ(mended.Refusals[0].Range.Start.Column, 2);
    EXPECT_EQ(mended.Refusals[1].Numbers.CodePoint, 0x263A);
    // Columns count UTF-8 bytes: the first sign takes 2 to 4, the convertible character 6 to 8,
    // and this one starts at 10.
    EXPECT_EQ(mended.Refusals[1].Range.Start.Column, 10);
    // Without a converter there is one refusal, not one for each character.
    EXPECT_TRUE(MendDef(original, nullptr).Refusals.size() == 1);
}

TEST(Mend, KeepsCommentsAndWhatFollowsACtrlZ) {
    std::string commented = Entry("Entry") + "; the end\r\n";
    EXPECT_EQ(MendDef(commented, FakeConvert).Changes, 0u);
    std::string after = Entry("Entry") + "\x1a" + "junk\nmore\n";
    EXPECT_EQ(MendDef(after, FakeConvert).Text, after);
}

std::vector<Finding> FindingsOf(const std::string& text, uint64_t* entries = nullptr) {
    std::vector<Finding> findings;
    auto room = std::make_unique<DefCheckRoom>();
    DefCheckOutput output;
    output.Findings = {[](void* list, const Finding& finding) { static_cast<std::vector<Finding>*>(list)->push_back(finding); }, &findings};
    uint64_t read = CheckDefBytes(*room, text, output).Entries;
    if (entries) *entries = read;
    return findings;
}

TEST(Mend, ReturnsTheTextItMendedAndItsEntries) {
    // Two rounds (the line ends, then the letter O), and a text too long,
    // which no fix mends.
    std::string original = Entry(std::string(45, 'A'), "TRUE", "3O", "\n") + Entry("B");
    MendResult mended = MendDef(original, FakeConvert);
    ASSERT_TRUE(mended.Refusals.empty());
    uint64_t entries = 0;
    std::vector<Finding> fresh = FindingsOf(mended.Text, &entries);
    EXPECT_EQ(mended.Entries, entries);
    EXPECT_EQ(entries, 2u);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].What, Message::TextCut);
    EXPECT_EQ(mended.Text, Entry(std::string(45, 'A'), "TRUE", "30") + Entry("B"));
    // Nothing to mend: the entries of the text as it is.
    MendResult clean = MendDef(Entry("C"), FakeConvert);
    EXPECT_EQ(clean.Changes, 0u);
    EXPECT_EQ(clean.Entries, 1u);
}

// Each fix says, where its finding is made, how it may be applied and what
// --fix says once it is made.
TEST(Mend, EachFixSaysHowItMayBeApplied) {
    struct Case {
        const char* Name;
        std::string Bytes;
        Message What;
        Applicability Applies;
        WholeFileEdit Edit;
        Message Fixed;
    };
    std::string two = Entry("A") + Entry("B");
    const Case cases[] = {
        {"a letter O", Entry("A", "TRUE", "3O"), Message::LetterOForZero, Applicability::Safe, WholeFileEdit::None,
         Message::LetterOForZeroFixed},
        {"a byte-order mark", "\xEF\xBB\xBF" + two, Message::ByteOrderMark, Applicability::Safe, WholeFileEdit::None,
         Message::ByteOrderMarkFixed},
        {"lf line ends", Entry("A", "TRUE", "-1", "\n"), Message::LfLineEnds, Applicability::WholeFile, WholeFileEdit::CrLf,
         Message::LfLineEndsFixed},
        {"a utf-8 file", Entry("\xE9\x9F\xB3"), Message::Utf8File, Applicability::WholeFile, WholeFileEdit::ShiftJis,
         Message::Utf8FileFixed},
        {"a blank line after the last entry", two + "\r\n", Message::AfterLastEntry, Applicability::SafeByText,
         WholeFileEdit::None, Message::AfterLastEntryFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Finding> findings = FindingsOf(c.Bytes);
        auto found = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.What == c.What; });
        ASSERT_NE(found, findings.end());
        ASSERT_EQ(found->FixCount, 1u);
        EXPECT_EQ(found->Fixes[0].Applies, c.Applies);
        EXPECT_EQ(found->Fixes[0].Edit, c.Edit);
        EXPECT_EQ(found->Fixes[0].Fixed, c.Fixed);
        EXPECT_TRUE(Mendable(*found, FakeConvert, c.Bytes));
    }
    // Of two fixes, neither is made without the user's choice.
    Finding two_fixes{};
    AddFix(two_fixes, {}, "a", Applicability::Safe);
    AddFix(two_fixes, {}, "b", Applicability::Safe);
    EXPECT_EQ(two_fixes.Fixes[0].Applies, Applicability::EditorOnly);
    EXPECT_EQ(two_fixes.Fixes[1].Applies, Applicability::EditorOnly);
    EXPECT_FALSE(Mendable(two_fixes, FakeConvert, ""));
    // A fix off its finding's value is promised only where the text shows it.
    std::vector<Finding> after = FindingsOf(two + "\r\n");
    EXPECT_FALSE(Mendable(after.back(), FakeConvert));
    EXPECT_FALSE(Mendable(FindingsOf(two + "; the end\r\n").back(), FakeConvert, two + "; the end\r\n"));
}

// A Ctrl-Z that ends the text before value lines, where the text fails
// there: its finding's fix removes it, made where the text without it
// checks with no errors, else nothing is mended; the lines before it are
// never deleted. The same where the Ctrl-Z is met in the first block read
// and where it is met past it.
TEST(Mend, RemovesACtrlZBeforeValuesOnlyWhereTheRestChecks) {
    for (int before : {1, 3000}) {
        std::string entries;
        for (int at = 0; at < before; ++at) entries += Entry("A" + std::to_string(at));
        std::string clean = entries + "\r\n\x1a" + Entry("B");
        SCOPED_TRACE(before);
        std::vector<Finding> findings = FindingsOf(clean);
        auto ctrlZ = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.What == Message::CtrlZBeforeEndValues; });
        ASSERT_NE(ctrlZ, findings.end());
        ASSERT_EQ(ctrlZ->FixCount, 1u);
        EXPECT_EQ(ctrlZ->Fixes[0].Applies, Applicability::SafeByCheck);
        EXPECT_EQ(ctrlZ->Fixes[0].Range.Start.Offset, entries.size() + 2);
        EXPECT_EQ(ctrlZ->Fixes[0].Range.End.Offset, entries.size() + 3);
        MendListed mended = MendListing(clean, FakeConvert);
        ASSERT_TRUE(mended.Refusals.empty());
        EXPECT_EQ(mended.Text, entries + "\r\n" + Entry("B"));
        ASSERT_EQ(mended.Told.size(), 1u);
        EXPECT_EQ(mended.Told[0].What, Message::CtrlZBeforeEndFixed);
        std::string failing = entries + "\r\n\x1a" + Entry("B").substr(0, 20);
        MendResult refused = MendDef(failing, FakeConvert);
        ASSERT_EQ(refused.Refusals.size(), 1u);
        EXPECT_EQ(refused.Refusals[0].What, Message::FixCtrlZ);
        EXPECT_EQ(refused.Text, failing);
    }
    // Where the text before the Ctrl-Z is whole, removing it is the user's choice.
    std::vector<Finding> whole = FindingsOf(Entry("A") + "\x1a" + Entry("B"));
    auto ctrlZ = std::find_if(whole.begin(), whole.end(), [](const Finding& f) { return f.What == Message::CtrlZBeforeEndValues; });
    ASSERT_NE(ctrlZ, whole.end());
    EXPECT_EQ(ctrlZ->FixCount, 0u);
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
    // Line ends keep the digits of neighbouring lines apart, so "20" is first found in the last
    // line.
    changed.replace(changed.find("20"), 2, "Y");
    EXPECT_EQ(UnifiedDiff(many, changed, "F"),
              "--- F\n+++ F\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -17,4 +17,4 @@\n 17\n 18\n 19\n-20\n+Y\n");
    EXPECT_EQ(UnifiedDiff("a\nb\n\n\n", "a\nb\n", "F"), "--- F\n+++ F\n@@ -1,4 +1,2 @@\n a\n b\n-\n-\n");
    EXPECT_EQ(UnifiedDiff("a\nb", "a\nc\n", "F"), "--- F\n+++ F\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n");
}

// Every change --fix makes says what it did, in a message of its own (its
// "/fixed" text), not the finding's; a value's change shows the value as
// it was made.
TEST(Mend, EveryChangeSaysWhatWasDone) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Made;  // the value made, where the change is a value's
    };
    auto flagged = [](const std::string& flag) { return Lines({"A", "1", flag, "FALSE", "-1", "300"}); };
    auto numbered = [](const std::string& number) { return Lines({"A", number, "TRUE", "FALSE", "-1", "300"}); };
    const Case cases[] = {
        {"a tab before an integer", numbered("\t12"), "12"},
        {"the letter O", numbered("3O"), "30"},
        {"a blank before a flag", flagged(" TRUE"), "TRUE"},
        {"full-width digits", numbered("\x82\x57\x82\x4f"), "80"},
        {"a full-width semicolon", numbered("64\x81\x47x"), "64;x"},
        {"a full-width semicolon after a flag", flagged("TRUE\x81\x47x"), "TRUE;x"},
        {"a full-width space", numbered("\x81\x40" "64"), "64"},
        {"a full-width space after a flag", flagged("TRUE\x81\x40"), "TRUE"},
        {"0x for $", numbered("0x1F"), "$1F"},
        {"a # for a comment", numbered("50 # key"), "50 ; key"},
        {"a # for a comment after a flag", flagged("TRUE # on"), "TRUE ; on"},
        {"a full-width flag", flagged("\x82\x73\x82\x71\x82\x74\x82\x64"), "TRUE"},
        {"full-width digits and a semicolon", numbered("\x82\x57\x82\x4f\x81\x47x"), "80;x"},
        {"a full-width flag and a semicolon", flagged("\x82\x73\x82\x71\x82\x74\x82\x64\x81\x40\x81\x47x"), "TRUE  ;x"},
        {"full-width digits and the letter O", numbered("\x82\x52\x82\x6e"), "30"},
        {"a blank line after the last entry", numbered("1") + "\r\n", nullptr},
        {"a byte-order mark", "\xEF\xBB\xBF" + numbered("1"), nullptr},
        {"lf line ends", Lines({"A", "1", "TRUE", "FALSE", "-1", "300"}, "\n"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MendListed mended = MendListing(c.Bytes, FakeConvert);
        ASSERT_EQ(mended.Told.size(), 1u);
        const Finding& change = mended.Told[0];
        ASSERT_EQ(change.FixCount, 1u);
        EXPECT_TRUE(KeyOf(change.Fixes[0].Fixed).ends_with("/fixed")) << KeyOf(change.Fixes[0].Fixed);
        if (c.Made) {
            EXPECT_EQ(change.Other.View(), c.Made);
        }
    }
}

}  // namespace

namespace {

// The pieces a generated file is made of: the values' usual mistakes, the
// ones a fix of another shows, comments, blank lines, line ends of each
// kind, UTF-8, Ctrl-Z.
const char* const kValuePieces[] = {
    "1", "-64", "3O", "1O0", "0x1F", "$1F", "\xEF\xBC\x90\xEF\xBC\x91", "\xEF\xBC\x8D\xEF\xBC\x96\xEF\xBC\x94",
    "\x82\x4F\x82\x50", "\x81\x7C\x82\x55", "TRUE", "FALSE", "true", "  FALSE", "\tTRUE", "\t1", "  300",
    "\xEF\xBC\xB4\xEF\xBC\xB2\xEF\xBC\xB5\xEF\xBC\xA5", "\x82\x73\x82\x71\x82\x74\x82\x64", "80 ; w", "80 # key",
    "\x82\x57\x82\x4F\x81\x47\x95\x9D", "\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x9B\xE5\xB9\x85", "64\x81\x47 x", "TRUE\x81@\x81G x",
    "\x81\x40" "300", "\xE3\x80\x80" "1", "Entry", "\xE9\x9F\xB3\xE6\xA5\xBD", "\x89\xB9\x8A\x79", "\xE3\x80\x9C\xC2\xA2", "",
};
const char* const kOtherLines[] = {"", "; a comment", "  ", "\xEF\xBB\xBF", "\x1A", "; \xE8\xA8\xAD\xE5\xAE\x9A"};
const char* const kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};

// Lines of any pieces, or entries of six lines with a comment or a blank
// line between them now and then: most are then read as entries.
std::string GeneratedFile(std::mt19937& random) {
    std::string file;
    bool entries = random() % 2 == 0;
    const char* end = kLineEnds[random() % std::size(kLineEnds)];
    int lines = std::uniform_int_distribution<int>(1, 60)(random);
    for (int line = 0; line < lines; ++line) {
        if (random() % (entries ? 12 : 6) == 0) file += kOtherLines[random() % std::size(kOtherLines)];
        else file += kValuePieces[random() % std::size(kValuePieces)];
        file += entries && random() % 20 != 0 ? end : kLineEnds[random() % std::size(kLineEnds)];
    }
    return file;
}

}  // namespace

// What one --fix makes, a second one leaves as it is: no change, no
// refusal, the same bytes.
TEST(Mend, MendsAllInOnePass) {
    ASSERT_TRUE(OsStartSjisConversion());
    std::mt19937 random(35);
    int mended = 0;
    for (int file = 0; file < 10000; ++file) {
        std::string original = GeneratedFile(random);
        MendResult once = MendDef(original, OsUtf8ToSjis);
        if (!once.Refusals.empty()) continue;
        mended += once.Changes > 0;
        MendListed twice = MendListing(once.Text, OsUtf8ToSjis);
        ASSERT_TRUE(twice.Changes == 0 && twice.Refusals.empty() && twice.Text == once.Text)
            << testing::PrintToString(original) << "\nonce: " << testing::PrintToString(once.Text) << "\nthe second pass: "
            << (twice.Told.empty() ? std::string("refused") : std::string(CodeOf(twice.Told[0].What)));
    }
    // Most files have something to mend, or the test tells little.
    EXPECT_GT(mended, 7000) << mended;
}
