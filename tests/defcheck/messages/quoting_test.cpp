/*
 * Checks how WriteQuoted puts bytes between quotation marks: which pass through, which are escaped
 * and which are converted. One table of inputs serves both display modes, with an expected text
 * for each, and the Quoted helper switches the mode through the style. A last test checks the
 * length limit separately.
 */
#include "messages.h"
#include "os.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Append(void* context, std::string_view bytes) {
    static_cast<std::string*>(context)->append(bytes);
}

// The callback collects into a local string, so each call starts empty and the result includes the
// enclosing quotation marks.
std::string Quoted(std::string_view bytes, TextForm form, bool sjisAsUtf8) {
    std::string out;
    MessageStyle style;
    style.ShowSjisAsUtf8 = sjisAsUtf8;
    WriteQuoted({Append, &out}, bytes, form, style);
    return out;
}

// The expected texts leave out the enclosing quotation marks, which the tests add. The input is a
// std::string so that it can hold a zero byte, given with an explicit length.
struct Case {
    const char* name;
    std::string bytes;
    TextForm form;
    std::string raw;   // Shift-JIS shown as its bytes
    std::string utf8;  // Shift-JIS converted to UTF-8
};

// A lead byte without a valid second byte is escaped alone, and the next byte is judged afresh: 82
// 0A gives \x82 and then \n, not two hex escapes.
const Case kCases[] = {
    {"printable ASCII, space and ~ included", "a ~Z", TextForm::Sjis, "a ~Z", "a ~Z"},
    {"line ends and tab", "a\r\nb\tc", TextForm::Sjis, "a\\r\\nb\\tc", "a\\r\\nb\\tc"},
    {"quote and backslash", "say \"hi\" \\", TextForm::Sjis, "say \\\"hi\\\" \\\\", "say \\\"hi\\\" \\\\"},
    {"other control bytes and DEL", std::string("\0\x01\x1a\x1f\x7f", 5), TextForm::Sjis,
     "\\x00\\x01\\x1a\\x1f\\x7f", "\\x00\\x01\\x1a\\x1f\\x7f"},
    {"half-width katakana A1 and DF", "\xa1\xdf", TextForm::Sjis, "\xa1\xdf", "\xef\xbd\xa1\xef\xbe\x9f"},
    {"A0 is no character", "\xa0", TextForm::Sjis, "\\xa0", "\\xa0"},
    {"E0 alone is a lead byte without its second", "\xe0", TextForm::Sjis, "\\xe0", "\\xe0"},
    {"E0 as a lead byte", "\xe0\x40", TextForm::Sjis, "\xe0\x40", "\xe6\xbc\xbe"},
    {"a pair whose second byte is in the katakana range", "\x82\xa0", TextForm::Sjis, "\x82\xa0",
     "\xe3\x81\x82"},
    {"the last lead byte and a second byte", "\xfc\x4b", TextForm::Sjis, "\xfc\x4b", "\xe9\xbb\x91"},
    {"80, FD to FF are no characters", "\x80\xfd\xfe\xff", TextForm::Sjis, "\\x80\\xfd\\xfe\\xff",
     "\\x80\\xfd\\xfe\\xff"},
    {"a lead byte before a byte that cannot follow it", "\x82\x7f\x82\n\x82\"", TextForm::Sjis,
     "\\x82\\x7f\\x82\\n\\x82\\\"", "\\x82\\x7f\\x82\\n\\x82\\\""},
    // Unassigned pairs: the conversion fails, and each byte is escaped.
    {"pairs with no UTF-8 form", "\x85\x40\xfc\xfc", TextForm::Sjis, "\x85\x40\xfc\xfc", "\\x85\\x40\\xfc\\xfc"},
    {"a failed conversion between converted ones", "\x82\xa0\x85\x40\xa1", TextForm::Sjis,
     "\x82\xa0\x85\x40\xa1", "\xe3\x81\x82\\x85\\x40\xef\xbd\xa1"},
    {"UTF-8 text: its bytes as they are", "\xe9\x9f\xb3\x82\xa0", TextForm::Utf8, "\xe9\x9f\xb3\x82\xa0",
     "\xe9\x9f\xb3\x82\xa0"},
    {"UTF-8 text: DEL and controls escaped", "\xc3\xa9\x7f\n\"", TextForm::Utf8, "\xc3\xa9\\x7f\\n\\\"",
     "\xc3\xa9\\x7f\\n\\\""},
};

// Needs no conversion from the system, so it runs everywhere. Pairs are judged by their byte
// ranges alone here: 85 40 passes through although it has no UTF-8 form.
TEST(WriteQuoted, ShiftJisAsItsBytes) {
    for (const Case& c : kCases) EXPECT_EQ(Quoted(c.bytes, c.form, false), "\"" + c.raw + "\"") << c.name;
}

// The second column depends on the system's own conversion, so the test is skipped rather than
// failed where there is none.
TEST(WriteQuoted, ShiftJisConvertedToUtf8) {
    if (!OsStartTextDisplay().SjisToUtf8) GTEST_SKIP() << "no conversion from Shift-JIS on this system";
    for (const Case& c : kCases) EXPECT_EQ(Quoted(c.bytes, c.form, true), "\"" + c.utf8 + "\"") << c.name;
}

// Only the first 80 bytes are quoted, however long each comes out.
TEST(WriteQuoted, TheFirst80BytesOfALongerText) {
    // The limit counts input bytes, not output: 80 control bytes come out as 320 characters.
    // Nothing marks the cut.
    std::string escaped;
    for (int i = 0; i < 80; ++i) escaped += "\\x01";
    // Neither text has a byte above 7F, so both modes must agree and no skip is needed.
    for (bool utf8 : {false, true}) {
        EXPECT_EQ(Quoted(std::string(100, '\x01'), TextForm::Sjis, utf8), "\"" + escaped + "\"");
        EXPECT_EQ(Quoted(std::string(81, 'A'), TextForm::Utf8, utf8), "\"" + std::string(80, 'A') + "\"");
    }
}

}  // namespace
