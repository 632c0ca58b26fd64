// The language server reads a message's long strings past the JSON parser:
// whatever they hold, the message comes out as the parser makes it, or is
// refused where the parser refuses it.
#include "lsp_json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using nlohmann::json;

// The body up to its first long run of one byte, for a failure's message.
std::string Shown(const std::string& body) {
    // PrintToString writes control and non-ASCII bytes as escapes, so a body with a NUL or broken
    // UTF-8 still prints; the size stands for what the cut at 160 leaves out.
    return testing::PrintToString(body.substr(0, 160)) + " (" + std::to_string(body.size()) + " bytes)";
}

// No outcome is written down in the tests: the parser's own answer is the expectation. The ASSERTs
// leave only this function, so a caller goes on to its next body unless it checks for failure
// itself.
void ExpectParsedAsTheParserWould(const std::string& body) {
    // With exceptions off, a refused body comes back as a discarded value instead of a throw.
    json parsed = json::parse(body, nullptr, false);
    // ParseMessage gets a string of its own, so that body is still whole for the failure message.
    std::string copy = body;
    json read = ParseMessage(copy);
    ASSERT_EQ(read.is_discarded(), parsed.is_discarded()) << Shown(body);
    if (!parsed.is_discarded()) {
        ASSERT_TRUE(read == parsed) << Shown(body);
    }
}

// The inside goes between the quotes as it is, so it must be JSON source and not plain text: a
// lone backslash at its end escapes the closing quote, and the string loses its end.
std::string OpenWith(const std::string& inside) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a","text":")" +
           inside + R"("}}})";
}

// Each at the start, in the middle and at the end of a long text.
TEST(LspJsonTwin, ReadsEachKindOfStringContentAsTheParser) {
    // These are bytes of JSON source: "\\n" is the two-byte escape, "\n" a raw line feed. The NUL
    // needs the counted constructor, as a literal "\0" would make an empty string.
    const std::string kContents[] = {
        "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u0000", "\\u00e9", "\\u00E9", "\\u3042", "\\uFFFF",
        "\\uD83D\\uDE00", "\\ud83d\\ude00", "\\uDBFF\\uDFFF",
        "\\uD800", "\\uDC00", "\\uD800\\u0041", "\\uD800x", "\\uD800\\uD800", "\\uD800\\", "\\uD800\\u", "\\uD800\\uDC0",
        "\\u12G4", "\\u12", "\\u", "\\x", "\\U0041", "\\'", "\\\\\\",
        "\xC3\xA9", "\xE3\x81\x82", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\x7F",
        "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF", "\x80", "\xE3\x81", "\xF0\x9F\x98", "\xC3",
        "\x01", "\x1F", "\n", "\t", std::string(1, '\0'),
        "\\r\\n", "\\r", "\\r\\", "\\r\\\\n", "\\\\r\\n", "\\r\\u000a", "\\r\\r\\n\\n",
        "\\u007F", "\\u0080", "\\u07FF", "\\u0800", "\\ue000", "\\uE000", "\\uDFFF", "\\uDBFF", "\\uDBFF\\uDC00",
        "\\uD800\\uDBFF", "\\uD800\\uE000", "\\ud83dX\\ude00", "\\ud83dXude00", "\\ud83d\\\\ude00", "\x80n", "\x80u", "\x80\\n", "\x80\\u0041",
    };
    const std::string padding(5000, 'x');
    for (const std::string& content : kContents) {
        for (const std::string& inside : {content + padding, padding + content, padding.substr(0, 2500) + content + padding.substr(2500)}) {
            ExpectParsedAsTheParserWould(OpenWith(inside));
        }
    }
}

TEST(LspJsonTwin, ReadsLongStringsWhereverTheyStandAsTheParser) {
    const std::string text(5000, 'y'), other = std::string(6000, 'z') + "\\u3042\\r\\n";
    const std::string cases[] = {
        '"' + text + '"',
        "[\"" + text + "\",1,\"short\",\"" + other + "\"]",
        R"({"a":"x","b":["y","z"],"c":{"d":"w"},"text":")" + text + R"(","e":"v"})",
        "{\"" + text + "\":1,\"text\":\"" + other + "\"}",        // a long key stays with the parser
        "{\"" + text + "\" \r\n\t: \"" + other + "\"}",
        "{\"" + text + "\":\"" + text + "\"}",
        " \t{ \"text\" \r\n: \"" + text + "\" } \n",
        R"({"contentChanges":[{"text":")" + other + R"("},{"text":")" + text + R"("},{"text":")" + other + R"("}]})",
        std::string(R"({"text":")") + std::string(4093, 'a') + "\"}",  // one short of long, and one past
        std::string(R"({"text":")") + std::string(4094, 'a') + "\"}",
        std::string(R"({"text":")") + std::string(4095, 'a') + "\"}",
        std::string(R"({"text":")") + std::string(4092, 'a') + "\\n\"}",
        R"({"text":")" + text + "\"",                              // no end
        R"({"text":")" + text + "\"}}",                            // one too many
        R"({"text":")" + text + "\" \"x\"}",
        R"({"text":")" + text + "\":1}",
        R"({"text":")" + text,                                     // a string without its end
        R"({"text":")" + text + "\\\"}",
        R"({"text":")" + text + "\\\\\"}",
        R"({"text":")" + text + R"(","more":")" + std::string(100, 'q'),
        std::string(5000, ' ') + R"({"text":"a"})",
        "\"" + text + "\"\"" + text + "\"",
    };
    for (const std::string& body : cases) ExpectParsedAsTheParserWould(body);
}

// The inside of a long string: mostly what the parser takes, now and then
// one thing it refuses, anywhere up to the very end.
std::string LongStringInside(std::mt19937& random) {
    static const char* const kEscapes[] = {"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\r\\n", "\\r\\n", "\\r\\n"};
    static const char* const kRefused[] = {
        "\\uD800", "\\uDC00", "\\uD800\\u0041", "\\uD83D\\uD83D", "\\u12G4", "\\u12", "\\u", "\\x", "\x01", "\n", "\xC0\xAF",
        "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xE3\x81", "\xF0\x9F\x98", "\xFF",
    };
    static const char* const kEndings[] = {"", "\\r", "\\r\\n", "\\n", "\\\\", "\\uD83D\\uDE00", "\xE3\x81\x82"};
    static const char kHex[] = "0123456789abcdefABCDEF";
    std::string inside;
    // A third of the strings aim at 4090 to 4099 bytes, around the border of long, the others at
    // 4100 to 16099. The last piece may run past the aim.
    size_t size = random() % 3 == 0 ? 4090 + random() % 10 : 4100 + random() % 12000;
    bool refused = random() % 5 == 0;
    // The range goes a quarter past the size on purpose: with size 8000, a place from 8000 to 9999
    // is not reached in the loop, and the refused piece goes to the very end.
    size_t refusedAt = random() % (size + size / 4);
    while (inside.size() < size) {
        if (refused && inside.size() >= refusedAt) {
            inside += kRefused[random() % std::size(kRefused)];
            refused = false;
        }
        switch (random() % 8) {
        case 0: inside += kEscapes[random() % std::size(kEscapes)]; break;
        case 1: {
            // The 0x800 surrogates are left out of the draw and stepped over: 0xD7FF stays, 0xD800
            // becomes 0xE000 and 0xF7FF becomes 0xFFFF.
            uint32_t unit = random() % 0xF800;
            unit += unit >= 0xD800 ? 0x800 : 0;  // no surrogate
            inside += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                uint32_t digit = unit >> shift & 0xF;
                // Adding 6 picks the capital: digit 10 is 'a' at index 10 and 'A' at 16.
                inside += digit >= 10 && random() % 2 ? kHex[digit + 6] : kHex[digit];
            }
            break;
        }
        case 2: inside += "\\uD83D\\uDE0" + std::string(1, kHex[random() % 16]); break;
        case 3: inside += "\xC3\xA9"; break;
        case 4: inside += random() % 2 ? "\xE6\x97\xA5" : "\xEF\xBD\xB1"; break;
        case 5: inside += "\xF0\x9F\x98\x80"; break;
        default:
            for (size_t i = random() % 200; i > 0; --i) {
                auto plain = static_cast<char>(' ' + random() % 95);
                // A bare quote would end the string and a bare backslash would start an escape
                // with whatever comes next.
                inside += plain == '"' || plain == '\\' ? 'q' : plain;
            }
            break;
        }
    }
    inside += kEndings[random() % std::size(kEndings)];
    // A flag still set means the loop placed nothing, so the piece goes after the ending, right
    // before the closing quote.
    return refused ? inside + kRefused[random() % std::size(kRefused)] : inside;
}

TEST(LspJsonTwin, ReadsSeededMessagesAsTheParser) {
    // The fixed seed gives the same messages on each run, so a failure can be repeated; one draw
    // more or less changes those after it.
    std::mt19937 random(4096);
    for (size_t i = 0; i < 150; ++i) {
        std::string first = LongStringInside(random), second = LongStringInside(random);
        std::string body;
        switch (random() % 4) {
        case 0: body = OpenWith(first); break;
        case 1: body = R"({"contentChanges":[{"text":")" + first + R"("},{"text":")" + second + R"("}]})"; break;
        case 2: body = "{\"" + first + "\":\"" + second + "\"}"; break;
        default: body = "[\"" + first + "\",\"" + second + "\",\"" + LongStringInside(random) + "\"]"; break;
        }
        ExpectParsedAsTheParserWould(body);
        // The helper's ASSERT does not end this test, so without the check one fault could be
        // reported for many more bodies.
        if (HasFailure()) return;
    }
}

// The halves of surrogate pairs made U+FFFD by the plainest scan, an
// escape after another from the first backslash on: a backslash and the
// byte after it, or a "\u" and its four hex digits, or two of those.
std::string PlainLoneSurrogatesReplaced(std::string body) {
    auto unitAt = [&](size_t at) {
        if (at + 4 > body.size()) return -1L;
        long unit = 0;
        for (size_t i = at; i < at + 4; ++i) {
            char c = body[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return -1L;
            unit = unit * 16 + digit;
        }
        return unit;
    };
    auto high = [](long unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto low = [](long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    for (size_t at = 0; at < body.size();) {
        if (body[at] != '\\') {
            ++at;
        } else if (at + 1 >= body.size() || body[at + 1] != 'u') {
            at += 2;
        } else if (high(unitAt(at + 2)) && body.compare(at + 6, 2, "\\u") == 0 && low(unitAt(at + 8))) {
            at += 12;
        } else {
            if (high(unitAt(at + 2)) || low(unitAt(at + 2))) body.replace(at + 2, 4, "FFFD");
            at += 6;
        }
    }
    return body;
}

// Strings of escapes, runs of backslashes and the lines of a document's
// text, over the 16-byte steps of the scan for "\u": where the plain scan
// makes JSON, the same bytes; where it makes none (a "\u" without its four
// digits tells no escape from the next), none either.
TEST(LspJsonTwin, ReplacesLoneSurrogatesAsThePlainScan) {
    static const char* const kPieces[] = {
        "\\uD800", "\\uDBFF", "\\udc00", "\\uDFFF", "\\uD83D\\uDE00", "\\uD83D\\uD83D", "\\uDE00\\uD83D", "\\u3042", "\\u12G4",
        "\\u", "\\", "\\\\", "\\\\\\", "\\r\\n", "\\r\\n", "\\r\\n", "\\n", "\\\"", "u", "D800", "x", "abcdefghijklmnopq",
    };
    std::mt19937 random(1202);
    for (int round = 0; round < 20000; ++round) {
        std::string inside;
        for (size_t count = random() % 16; count > 0; --count) inside += kPieces[random() % std::size(kPieces)];
        std::string body = OpenWith(inside);
        std::string plain = PlainLoneSurrogatesReplaced(body);
        ReplaceLoneSurrogates(body);
        if (json::parse(plain, nullptr, false).is_discarded()) {
            ASSERT_TRUE(json::parse(body, nullptr, false).is_discarded()) << testing::PrintToString(inside);
        } else {
            ASSERT_EQ(body, plain) << testing::PrintToString(inside);
        }
    }
}

}  // namespace

namespace {

// Each text with its lone halves of surrogate pairs made U+FFFD, then read
// as the parser reads it.
TEST(LspJson, ReadsALoneHalfOfASurrogatePairAsTheReplacementCharacter) {
    const std::pair<std::string, std::string> kCases[] = {
        {"\\uD800", "\xEF\xBF\xBD"},
        {"a\\udc00b", "a\xEF\xBF\xBD" "b"},
        {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
        {"\\uDE00\\uD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\\uD800\\uD83D\\uDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"\\uD800\\n", "\xEF\xBF\xBD\n"},
        {"\\\\uD800", "\\uD800"},
        {"\\\\\\uD800", "\\\xEF\xBF\xBD"},
        {"\\u3042", "\xE3\x81\x82"},
    };
    const std::string padding(5000, 'x');
    for (const auto& [inside, text] : kCases) {
        for (const std::string& around : {std::string(), padding}) {
            std::string body = OpenWith(inside + around);
            ReplaceLoneSurrogates(body);
            json read = ParseMessage(body);
            ASSERT_FALSE(read.is_discarded()) << inside;
            EXPECT_EQ(read["params"]["textDocument"]["text"], text + around) << inside;
        }
    }
}

}  // namespace
