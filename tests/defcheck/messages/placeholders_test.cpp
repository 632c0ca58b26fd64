/*
 * Checks that message templates fill each placeholder from its own field. A finding loaded with
 * fixed values is written through a callback that collects the text in a string, and the result is
 * compared with the full expected sentence. The summary goes through the program text writer
 * instead, which takes the numbers and a file name without a finding. A second test asks the
 * catalog directly which placeholder spellings it accepts.
 */
#include "messages.h"
#include "value_hints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The context must be the std::string paired with this function in the sink, as the cast is
// unchecked. Appending lets a message arrive in any number of pieces.
void Append(void* context, std::string_view bytes) {
    static_cast<std::string*>(context)->append(bytes);
}

// Every number different, so that a placeholder that shows another field
// than its own shows another number.
const MessageNumbers kEveryNumber{
    .Bytes = 50, .TailBytes = 11, .Stored = -25536, .Line = 12, .OtherLine = 13, .Lines = 7,
    .LastField = 2, .MissingField = 4, .OtherMissingField = 5, .ShiftedEntry = 3, .ResumeEntry = 4,
    .Entries = 1, .Errors = 2, .Warnings = 9, .Mendable = 5, .Untold = 6,
    .CodePoint = 0x2665, .LookAlike = 0x2661, .WideKinds = kWideDigits | kWideSpaceKind};

std::string Said(Message what) {
    Finding finding{};
    finding.What = what;
    // 8 occurs nowhere in kEveryNumber, so a message that mixes up this entry with ShiftedEntry
    // (3) or ResumeEntry (4) shows a wrong number.
    finding.EntryNo = 8;
    finding.Field = 1;
    finding.Value.Assign("x");
    finding.Other.Assign("y");
    finding.Numbers = kEveryNumber;
    std::string text;
    WriteFindingMessage({Append, &text}, finding, {});
    return text;
}

TEST(Placeholders, EachShowsItsOwnNumber) {
    struct Case {
        Message What;
        const char* Text;
    };
    // Some values are shown converted: Stored -25536 appears in hex as its 16-bit pattern, 65536 -
    // 25536 = 40000 = $9C40, and field numbers appear as names, so LastField 2 reads Bool1 and
    // MissingField 4 reads Int2. Entries is 1 to bring out the singular "1 entry".
    const Case cases[] = {
        {Message::CfgPartialEntry, "the file is 50 bytes long, not a whole number of 49-byte entries: cfg2def lists "
                                   "1 entry and then fails with error 100 at the last 11 bytes; the file is cut short "
                                   "or damaged: make it again with def2cfg from its PELODRIN.DEF"},
        {Message::LspHoverInteger, "entry 8, Int1 (integer): def2cfg stores -25536 ($9C40)"},
        {Message::EntriesShiftedTwoExtraBefore, "entry 3 seems to have 8 value lines instead of 6 (two too many: lines 12 "
                                                "and 13): the later entries are shifted; the check goes on with entry 4 "
                                                "starting here"},
        {Message::EntriesShiftedTwoMissing, "entry 8 seems to have 4 value lines instead of 6 (two are missing: Int2 and "
                                            "Int3): the later entries are shifted; the check goes on with entry 4 "
                                            "starting here"},
        {Message::EndsInsideEntryCtrlZ, "a Ctrl-Z on line 12 ends the text inside entry 8, after its Bool1 value, and "
                                        "def2cfg reads nothing after it; remove the Ctrl-Z if what follows belongs to "
                                        "the file"},
        {Message::LfLineEndsFixed, "every line end made CR LF (7 lines ended in LF alone)"},
        {Message::LspMoreFindings, "6 more findings are not listed; defcheck on the file lists them all"},
        {Message::NotShiftJisLookAlike, "\"x\" (U+2665) has no Shift-JIS form in this editor: it would be written as ?; "
                                        "write \"y\" (U+2661), which looks the same"},
        {Message::FullWidthInput, "entry 8, Int1: \"x\" is not an integer; digits and a space typed in full-width mode, "
                                  "which def2cfg does not read: write \"y\""},
    };
    // A mismatch doesn't end the loop, so the key is printed to tell which message failed.
    for (const Case& c : cases) EXPECT_EQ(Said(c.What), c.Text) << KeyOf(c.What);

    std::string summary;
    MessageStyle style;
    style.FileName = "PELODRIN.DEF";
    WriteProgramText({Append, &summary}, Message::SummaryMendable, {}, kEveryNumber, style);
    EXPECT_EQ(summary, "PELODRIN.DEF: 1 entry, 2 errors, 9 warnings; 5 can be mended with --fix\n");
}

// What the build holds every template of the catalog to.
TEST(Placeholders, OnlyKnownNamesInFormsTheyTake) {
    for (const char* known : {"bytes", "stored:hex", "entries|entry|entries", "missing-field", "missing-fields",
                              "code-point", "entry", "name"}) {
        EXPECT_TRUE(PlaceholderKnown(known)) << known;
    }
    // Near misses: a wrong case, a cut name, a form the name doesn't take (hex suits stored but
    // not entry), and word choices with one word, an empty word or a trailing bar. Hex and a word
    // choice can't be combined either.
    for (const char* unknown : {"", "1", "1:field", "byte", "Bytes", "missing", "bytes:field", "code-point:hex",
                                "look-alike|a|b", "entry:hex", "bytes|byte", "bytes|byte|bytes|", "bytes||bytes",
                                "bytes:hex|a|b"}) {
        EXPECT_FALSE(PlaceholderKnown(unknown)) << unknown;
    }
}

}  // namespace
