#include "lsp_framing.h"
#include "lsp_hover.h"
#include "lsp_server.h"
#include "lsp_text.h"
#include "messages.h"
#include "os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Hands out the input a few bytes at a time, as a pipe may.
struct ChunkedInput {
    std::string Bytes;
    size_t Chunk;
    size_t At = 0;
};

int64_t ReadChunk(void* context, char* buffer, size_t size) {
    ChunkedInput& input = *static_cast<ChunkedInput*>(context);
    size_t count = std::min({size, input.Chunk, input.Bytes.size() - input.At});
    memcpy(buffer, input.Bytes.data() + input.At, count);
    input.At += count;
    return static_cast<int64_t>(count);
}

std::vector<FrameStatus> ReadAll(const std::string& bytes, size_t chunk, std::vector<std::string>& bodies) {
    ChunkedInput input{bytes, chunk};
    FrameReader reader;
    reader.Source = {ReadChunk, &input};
    std::vector<FrameStatus> statuses;
    for (;;) {
        std::string body;
        FrameStatus status = ReadFrame(reader, body);
        statuses.push_back(status);
        if (status != FrameStatus::Message) return statuses;
        bodies.push_back(body);
    }
}

// A body longer than the reader's buffer, of bytes that tell their places.
std::string LongBody() {
    std::string body;
    for (size_t line = 0; body.size() < 300000; ++line) body += std::to_string(line) + ",";
    return body;
}

TEST(LspFraming, ReadsMessagesWhateverTheChunks) {
    const std::string longBody = LongBody();
    std::string stream = FrameOf("{\"a\":1}") +
                         "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[]" +
                         FrameOf("") + FrameOf(std::string(5000, 'x')) + FrameOf(longBody) + FrameOf("[1]");
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{70000}, size_t{1} << 20}) {
        std::vector<std::string> bodies;
        auto statuses = ReadAll(stream, chunk, bodies);
        EXPECT_EQ(statuses.back(), FrameStatus::EndOfInput) << chunk;
        ASSERT_EQ(bodies.size(), 6u) << chunk;
        EXPECT_EQ(bodies[0], "{\"a\":1}");
        EXPECT_EQ(bodies[1], "[]");
        EXPECT_EQ(bodies[2], "");
        EXPECT_EQ(bodies[3], std::string(5000, 'x'));
        EXPECT_TRUE(bodies[4] == longBody) << chunk;
        EXPECT_EQ(bodies[5], "[1]");
    }
}

TEST(LspFraming, StopsAtABrokenStream) {
    struct Case {
        std::string Bytes;
        FrameStatus Status;
    } cases[] = {
        {"Content-Type: text\r\n\r\n{}", FrameStatus::NoLength},
        {"Content-Length: 10\r\n\r\n{}", FrameStatus::Truncated},
        {"Content-Length: 10\r\n", FrameStatus::Truncated},
        {"Content-Length: 67108865\r\n\r\n", FrameStatus::TooLong},
        {"Content-Length: 99999999999999999999999\r\n\r\n", FrameStatus::TooLong},
        {"Content-Length: 1x\r\n\r\n{", FrameStatus::BadHeader},
        {"Content-Length: \r\n\r\n", FrameStatus::BadHeader},
        {"{\"jsonrpc\":\"2.0\"}\r\n\r\n", FrameStatus::NoLength},  // a body sent without its header
        {"no colon\r\n\r\n", FrameStatus::BadHeader},
        {"X-Long: " + std::string(2000, 'a') + "\r\n\r\n", FrameStatus::BadHeader},
    };
    for (const Case& test : cases) {
        std::vector<std::string> bodies;
        auto statuses = ReadAll(FrameOf("{}") + test.Bytes, 3, bodies);
        ASSERT_EQ(statuses.size(), 2u) << test.Bytes.substr(0, 40);
        EXPECT_EQ(statuses[1], test.Status) << test.Bytes.substr(0, 40);
    }
}

// Every character past ASCII takes two bytes, but the emoji has none.
size_t FakeSjis(const char* utf8, size_t size, char* out, size_t room) {
    size_t made = 0;
    for (size_t at = 0; at < size;) {
        uint32_t codePoint;
        size_t length = Utf8CharacterAt(std::string_view(utf8, size), at, codePoint);
        if (length == 4 || made + 2 > room) return 0;
        out[made++] = '\x82';
        out[made++] = '\xA0';
        at += length;
    }
    return made;
}

size_t SystemSjis(const char* utf8, size_t size, char* out, size_t room) {
    size_t made = OsUtf8ToSjis(utf8, size, out, room);
    return made == kOsNoConversion ? 0 : made;
}

// A document of the text through the conversion, with a table of its own.
struct TestDocument {
    SjisTable Table;
    SjisDocument Text;

    TestDocument(const TestDocument&) = delete;
    TestDocument(std::string text, SjisConverter convert) {
        StartSjisTable(Table, convert);
        BuildSjisDocument(std::move(text), Table, Text);
    }

    std::string Sjis() const {
        return SjisBytes(Text, 0, SjisSizeOf(Text));
    }
};

bool TakeFrame(void* context, std::string_view frame) {
    static_cast<std::string*>(context)->append(frame);
    return true;
}

void DropLog(void*, std::string_view) {}

std::string SessionOutput(const std::vector<std::string>& bodies) {
    std::string input;
    for (const std::string& body : bodies) input += FrameOf(body);
    ChunkedInput chunked{input, 4096};
    std::string output;
    RunLanguageSession({{ReadChunk, &chunked}, {TakeFrame, &output}, {DropLog, nullptr}}, OsStartSjisConversion());
    return output;
}

std::string OpenBody(std::string_view uri, std::string_view textJson) {
    return std::string(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")") +
           std::string(uri) + R"(","version":1,"text":")" + std::string(textJson) + R"("}}})";
}

// A long text is read past the JSON parser: its escapes, surrogate pairs
// and all, come out as the parser's would, and what the parser refuses is
// refused. A lone half of a surrogate pair is U+FFFD, not a broken message.
TEST(LspSession, ReadsALongTextAsTheJsonParserWould) {
    std::string padding = "; " + std::string(5000, 'x') + "\\r\\n";
    std::string output = SessionOutput({
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})",
        R"({"jsonrpc":"2.0","method":"initialized","params":{}})",
        OpenBody("file:///a/PELODRIN.DEF", padding + "; \\\"\\\\\\/\\t\\u3042\\ud83d\\ude00\\r\\n"),
        OpenBody("file:///b/PELODRIN.DEF", padding + "; \\ud800\\u0041\\r\\n"),
        OpenBody("file:///c/PELODRIN.DEF", padding + "; \\x\\r\\n"),
    });
    // The emoji after the two characters "; ", the quote, backslash, slash, tab and あ.
    EXPECT_NE(output.find(R"("range":{"end":{"character":9,"line":1},"start":{"character":7,"line":1}})"), std::string::npos)
        << output.substr(0, 2000);
    EXPECT_NE(output.find(R"("code":"replacement-character")"), std::string::npos) << output.substr(0, 2000);
    EXPECT_NE(output.find(R"("range":{"end":{"character":3,"line":1},"start":{"character":2,"line":1}})"), std::string::npos)
        << output.substr(0, 2000);
    EXPECT_NE(output.find(R"("code":-32700)"), std::string::npos) << output.substr(0, 2000);
    EXPECT_EQ(output.find("file:///c/"), std::string::npos) << output.substr(0, 300);
}

TEST(LspText, MapsShiftJisOffsetsToDocumentPositions) {
    struct Case {
        const char* Text;
        uint64_t SjisOffset;
        int64_t Line, Utf16Column, Utf8Column;
    } cases[] = {
        {"\xE3\x81\x82\xE3\x81\x84x", 4, 0, 2, 6},           // "あいx": x after two double-byte characters
        {"\xE3\x81\x82\xE3\x81\x84x", 1, 0, 0, 0},           // inside the first character
        {"a\r\n\xE3\x81\x82" "b", 5, 1, 1, 3},               // CR LF ends a line once
        {"a\r\nb", 2, 0, 2, 2},                              // the LF of a CR LF is still on its line
        {"a\rb", 2, 1, 0, 0},                                // a lone CR
        {"a\nb", 2, 1, 0, 0},                                // a lone LF
        {"\r\n\r\n\n\rz", 6, 4, 0, 0},                       // CR LF, CR LF, LF, CR
        {"\xF0\x9F\x98\x80x", 1, 0, 2, 4},                   // a surrogate pair, carried as "?"
        {"ab", 2, 0, 2, 2},                                  // the end of the text
        {"ab", 99, 0, 2, 2},                                 // past it
        {"\xDF\xBFx", 2, 0, 1, 2},                          // U+07FF, the last of two bytes
        {"\xE0\xA0\x80x", 2, 0, 1, 3},                      // U+0800, the first of three
        {"\xEF\xBF\xBFx", 2, 0, 1, 3},                      // U+FFFF, one UTF-16 unit
        {"\xF0\x90\x80\x80x", 1, 0, 2, 4},                  // U+10000, the first of four bytes and two units
        {"\xF4\x8F\xBF\xBFx", 1, 0, 2, 4},                  // U+10FFFF, the last
    };
    for (const Case& test : cases) {
        TestDocument built(test.Text, FakeSjis);
        const SjisDocument& document = built.Text;
        DocumentPosition utf16 = PositionOfSjis(document, test.SjisOffset, PositionEncoding::Utf16);
        DocumentPosition utf8 = PositionOfSjis(document, test.SjisOffset, PositionEncoding::Utf8);
        EXPECT_EQ(utf16.Line, test.Line) << test.Text << " at " << test.SjisOffset;
        EXPECT_EQ(utf16.Character, test.Utf16Column) << test.Text << " at " << test.SjisOffset;
        EXPECT_EQ(utf8.Line, test.Line) << test.Text << " at " << test.SjisOffset;
        EXPECT_EQ(utf8.Character, test.Utf8Column) << test.Text << " at " << test.SjisOffset;
    }
}

TEST(LspText, KeepsLineEndsAndMarksWhatShiftJisCannotHold) {
    TestDocument built("\xE3\x81\x82\r\n\xF0\x9F\x98\x80\n\xEF\xBF\xBD\xFF", FakeSjis);
    const SjisDocument& document = built.Text;
    EXPECT_EQ(built.Sjis(), "\x82\xA0\r\n?\n??");
    ASSERT_EQ(document.Problems.size(), 3u);
    EXPECT_EQ(document.Problems[0].CodePoint, 0x1F600u);
    EXPECT_FALSE(document.Problems[0].Replacement);
    EXPECT_EQ(document.Problems[0].Utf8Start, 5u);
    EXPECT_EQ(document.Problems[0].Utf8End, 9u);
    EXPECT_TRUE(document.Problems[1].Replacement);   // U+FFFD itself
    EXPECT_TRUE(document.Problems[2].Replacement);   // a byte that is no UTF-8
    EXPECT_EQ(document.Problems[2].Utf8End, document.Utf8.size());
}

TEST(LspText, FindsTheTextOffsetOfAPosition) {
    TestDocument built("\xE3\x81\x82\xF0\x9F\x98\x80z\r\nend", FakeSjis);
    const SjisDocument& document = built.Text;
    struct Case {
        DocumentPosition Position;
        PositionEncoding Encoding;
        size_t Utf8Offset;
    } cases[] = {
        {{0, 1}, PositionEncoding::Utf16, 3},
        {{0, 3}, PositionEncoding::Utf16, 7},
        {{0, 2}, PositionEncoding::Utf16, 3},    // inside the surrogate pair: before it
        {{0, 99}, PositionEncoding::Utf16, 8},   // past the line's end: before its CR LF
        {{0, 7}, PositionEncoding::Utf8, 7},
        {{1, 3}, PositionEncoding::Utf8, 13},
        {{5, 0}, PositionEncoding::Utf8, 13},    // past the last line
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Utf8OffsetOf(document, test.Position, test.Encoding), test.Utf8Offset)
            << test.Position.Line << ":" << test.Position.Character;
    }
}

TEST(LspText, ConvertsThroughTheSystemsShiftJis) {
    if (!OsStartSjisConversion()) GTEST_SKIP() << "no Shift-JIS conversion in this build";
    TestDocument built("\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1\xF0\x9F\x98\x80", SystemSjis);
    EXPECT_EQ(built.Sjis(), "\x93\xFA\x96\x7B\xB1?");  // 日本, a half-width katakana, an emoji
    ASSERT_EQ(built.Text.Problems.size(), 1u);
    EXPECT_EQ(Utf8FromSjis("\x93\xFA\x96\x7B\xB1" "a\x81", OsShowSjisCharacter),
              "\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1" "a\xEF\xBF\xBD");
}

}  // namespace

namespace {

TEST(LspHover, FindsTheValueLineAndItsField) {
    // 名前, a comment, " 12" with a comment, a blank line, then the other four, and a line after the entry.
    const std::string text = "\x96\xBC\x91\x4F\r\n; comment\r\n 12 ; c\r\n\r\nTRUE\r\nFALSE\r\n1\r2\r\nextra\r\n";
    struct Case {
        uint64_t Offset;
        bool Found;
        int Field;
        uint64_t Start, End;
    } cases[] = {
        {2, true, 0, 0, 4},      // inside a double-byte character of the text
        {5, true, 0, 0, 4},      // the LF of its line end
        {10, false, 0, 0, 0},    // the comment line
        {18, true, 1, 17, 20},   // the value keeps its leading blank, not the comment
        {24, true, 1, 17, 20},   // the CR of its line
        {26, false, 0, 0, 0},    // the blank line
        {29, true, 2, 28, 32},
        {43, true, 5, 43, 44},   // after a lone CR
        {47, false, 0, 0, 0},    // past the sixth value line
    };
    for (const Case& test : cases) {
        ValueAt value{};
        ASSERT_EQ(FindValueAt(text, 0, test.Offset, value), test.Found) << test.Offset;
        if (!test.Found) continue;
        EXPECT_EQ(value.Field, test.Field) << test.Offset;
        EXPECT_EQ(value.Start, test.Start) << test.Offset;
        EXPECT_EQ(value.End, test.End) << test.Offset;
    }
}

TEST(LspHover, TellsWhatDef2cfgStores) {
    struct Case {
        int Field;
        const char* Value;
        const char* Described;
    } cases[] = {
        {0, "name", "entry 3, Text (text): def2cfg stores \"name\""},
        {0, "0123456789012345678901234567890123456789", "entry 3, Text (text): def2cfg stores \"0123456789012345678901234567890123456789\""},
        {0, "0123456789012345678901234567890123456789A", "entry 3, Text (text): 41 bytes, def2cfg stores the first 40: \"0123456789012345678901234567890123456789\""},
        {1, " 12", "entry 3, Int1 (integer): def2cfg stores 12 ($000C)"},
        {4, "$FFFF", "entry 3, Int2 (integer): def2cfg stores -1 ($FFFF)"},
        {4, "40000", "entry 3, Int2 (integer): def2cfg stores -25536 ($9C40)"},
        {5, "1O", "entry 3, Int3 (integer): not an integer, def2cfg fails here"},
        {2, "true", "entry 3, Bool1 (flag): def2cfg stores TRUE"},
        {3, "no", "entry 3, Bool2 (flag): not a flag, def2cfg fails here"},
    };
    for (const Case& test : cases) {
        std::string described;
        WriteFindingMessage({[](void* out, std::string_view bytes) { static_cast<std::string*>(out)->append(bytes); }, &described},
                            DescribeValue(3, {test.Field, 0, 0, test.Value}), MessageStyle{});
        EXPECT_EQ(described, test.Described);
    }
}

}  // namespace

#include "lsp_json.h"

namespace {

std::string Nested(size_t depth, std::string_view inside = "") {
    return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// A value nested past the limit is read as null, a NUL byte anywhere is no
// JSON: the parser would take it for the end of the input.
TEST(LspJson, ReadsDeepNestingAsNullAndRefusesANulByte) {
    const std::string cut = Nested(kMaxJsonDepth, "null");
    struct Case {
        std::string Body;
        std::string Read;  // "" for no JSON
    } cases[] = {
        {Nested(kMaxJsonDepth), Nested(kMaxJsonDepth)},
        {Nested(kMaxJsonDepth + 1), cut},
        {Nested(1000000), cut},
        {"{\"version\":" + Nested(100000) + ",\"x\":1}", "{\"version\":" + Nested(kMaxJsonDepth - 1, "null") + ",\"x\":1}"},
        {Nested(kMaxJsonDepth, "{\"a\":[1]}"), Nested(kMaxJsonDepth, "null")},
        {Nested(kMaxJsonDepth, "\"[[{\\\"[\""), Nested(kMaxJsonDepth, "\"[[{\\\"[\"")},  // brackets in a string
        {"[\"" + std::string(5000, 'x') + "\"," + Nested(100) + "]", "[\"" + std::string(5000, 'x') + "\"," + Nested(63, "null") + "]"},
        {std::string(100000, '['), ""},  // never closed
        {"{\"a\":" + std::string(100000, '[') + "\"x\"}", ""},
        {std::string("{\"a\":1}\0", 8), ""},
        {std::string("{\"a\":1}\0{}", 10), ""},
        {std::string("\0", 1), ""},
    };
    for (const Case& test : cases) {
        std::string body = test.Body;
        nlohmann::json read = ParseMessage(body);
        std::string shown = test.Body.substr(0, 80);
        if (test.Read.empty()) {
            EXPECT_TRUE(read.is_discarded()) << shown;
        } else {
            ASSERT_FALSE(read.is_discarded()) << shown;
            EXPECT_EQ(read.dump(), nlohmann::json::parse(test.Read).dump()) << shown;
        }
    }
}

// Edits made a range at a time, through the index kept along, land where
// a position of the text rebuilt after each would, and leave the same text.
TEST(LspText, EditsByRangesAsTheRebuiltTextWould) {
    const std::string kPieces[] = {"a", "b", "\r", "\n", "\r\n", "\xE3\x81\x82", "\xF0\x9F\x98\x80"};
    std::mt19937 random(27);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    auto piecesOf = [&](size_t most) {
        std::string text;
        for (size_t i = pick(most); i > 0; --i) text += kPieces[pick(std::size(kPieces))];
        return text;
    };
    for (PositionEncoding encoding : {PositionEncoding::Utf16, PositionEncoding::Utf8}) {
        for (int round = 0; round < 200; ++round) {
            std::string text = piecesOf(200), edited = text;
            LineIndex index;
            StartLineIndex(edited, index);
            for (int edit = 0; edit < 20; ++edit) {
                TestDocument rebuilt(text, FakeSjis);
                auto lines = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n') + 2);
                DocumentPosition from{static_cast<int64_t>(pick(static_cast<size_t>(lines))), static_cast<int64_t>(pick(6))};
                DocumentPosition to{from.Line + static_cast<int64_t>(pick(3)), static_cast<int64_t>(pick(6))};
                size_t start = Utf8OffsetOf(rebuilt.Text, from, encoding), end = Utf8OffsetOf(rebuilt.Text, to, encoding);
                ASSERT_EQ(Utf8OffsetIn(edited, index, from, encoding), start) << round << " " << edit;
                ASSERT_EQ(Utf8OffsetIn(edited, index, to, encoding), end) << round << " " << edit;
                end = std::max(start, end);
                std::string with = piecesOf(20);
                text.replace(start, end - start, with);
                EditText(edited, index, start, end, with);
                ASSERT_EQ(edited, text) << round << " " << edit;
            }
        }
    }
}

}  // namespace
