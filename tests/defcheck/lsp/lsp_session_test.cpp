// The language server's session as a client sees it: the messages it
// writes back, what it logs and the status it ends with.
#include "lsp_framing.h"
#include "lsp_server.h"
#include "os.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct Input {
    std::string Bytes;
    size_t At = 0;
    bool FailAtEnd = false;  // the read after the last byte fails
};

int64_t ReadInput(void* context, char* buffer, size_t size) {
    Input& input = *static_cast<Input*>(context);
    if (input.At == input.Bytes.size() && input.FailAtEnd) return -1;
    size_t count = std::min({size, size_t{4096}, input.Bytes.size() - input.At});
    memcpy(buffer, input.Bytes.data() + input.At, count);
    input.At += count;
    return static_cast<int64_t>(count);
}

struct Output {
    std::string Bytes;
    size_t Room = std::string::npos;  // the frames taken before the client takes no more
};

bool TakeFrame(void* context, std::string_view frame) {
    Output& output = *static_cast<Output*>(context);
    if (output.Room == 0) return false;
    --output.Room;
    output.Bytes.append(frame);
    return true;
}

void TakeLog(void* context, std::string_view line) {
    static_cast<std::string*>(context)->append(line);
}

struct Session {
    std::vector<json> Messages;
    std::string Log;
    int Status;
};

int64_t ReadBytes(void* context, char* buffer, size_t size) {
    std::string_view& left = *static_cast<std::string_view*>(context);
    size_t count = std::min(size, left.size());
    memcpy(buffer, left.data(), count);
    left.remove_prefix(count);
    return static_cast<int64_t>(count);
}

std::vector<json> MessagesOf(const std::string& bytes) {
    std::string_view left = bytes;
    FrameReader reader;
    reader.Source = {ReadBytes, &left};
    std::vector<json> messages;
    std::string body;
    while (ReadFrame(reader, body) == FrameStatus::Message) messages.push_back(json::parse(body));
    return messages;
}

// tail: bytes after the last message; failAtEnd: the read after them
// fails; room: how many frames the client takes.
Session RunOf(const std::vector<std::string>& bodies, const std::string& tail = "", bool failAtEnd = false,
              size_t room = std::string::npos) {
    Input input;
    for (const std::string& body : bodies) input.Bytes += FrameOf(body);
    input.Bytes += tail;
    input.FailAtEnd = failAtEnd;
    Output output;
    output.Room = room;
    Session session;
    session.Status = RunLanguageSession({{ReadInput, &input}, {TakeFrame, &output}, {TakeLog, &session.Log}},
                                        OsStartSjisConversion());
    session.Messages = MessagesOf(output.Bytes);
    return session;
}

const std::string kInitialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
const std::string kInitialized = R"({"jsonrpc":"2.0","method":"initialized","params":{}})";
const std::string kShutdown = R"({"jsonrpc":"2.0","id":"down","method":"shutdown"})";
const std::string kExit = R"({"jsonrpc":"2.0","method":"exit"})";

std::string Entry(const std::string& text, const std::string& int1 = "1") {
    return text + "\\r\\n" + int1 + "\\r\\nTRUE\\r\\nFALSE\\r\\n1\\r\\n2\\r\\n";
}

std::string Open(const std::string& uri, const std::string& textJson, int version = 1) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
           R"(","version":)" + std::to_string(version) + R"(,"text":")" + textJson + R"("}}})";
}

std::string Change(const std::string& uri, const std::string& textJson, int version) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
           R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"text":")" + textJson + R"("}]}})";
}

std::string Repeated(const std::string& text, size_t count) {
    std::string all;
    for (size_t i = 0; i < count; ++i) all += text;
    return all;
}

// The diagnostics published for the uri, in the order sent.
std::vector<json> Published(const Session& session, const std::string& uri) {
    std::vector<json> published;
    for (const json& message : session.Messages) {
        if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri) {
            published.push_back(message["params"]["diagnostics"]);
        }
    }
    return published;
}

const json* Response(const Session& session, const json& id) {
    for (const json& message : session.Messages) {
        if (message.contains("id") && message["id"] == id && !message.contains("method")) return &message;
    }
    return nullptr;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The file name of the messages that name one is the URI's last part, its
// %XX escapes undone and anything else kept as it is.
TEST(LspClient, NamesTheFileByTheLastPartOfItsUri) {
    struct Case {
        const char* Uri;
        const char* Shown;
    } cases[] = {
        {"file:///work/PELODRIN.DEF", "PELODRIN.DEF"},
        {"file:///c%3A/A%2eDEF", "A.DEF"},
        {"file:///work/%2541.DEF", "%41.DEF"},    // the escape undone once: %25 is a %
        {"file:///work/A%41%42", "AAB"},          // an escape at the very end
        {"file:///work/AB%4", "AB%4"},            // one hex digit at the end
        {"file:///work/AB%", "AB%"},              // none
        {"file:///work/A%G1.DEF", "A%G1.DEF"},    // no hex digit after the %
        {"file:///work/A%1G.DEF", "A%1G.DEF"},    // one
    };
    for (const Case& test : cases) {
        Session session = RunOf({kInitialize, kInitialized, Open(test.Uri, "a\\n1\\nTRUE\\nFALSE\\n1\\n2\\n"), kShutdown, kExit});
        std::vector<json> published = Published(session, test.Uri);
        ASSERT_EQ(published.size(), 1u) << test.Uri;
        // The finding of the file's line ends, which names the command.
        std::string message;
        for (const json& diagnostic : published[0]) {
            if (diagnostic["code"] == "lf-line-ends") message = diagnostic["message"];
        }
        std::string shown = test.Shown;
        std::string command = "defcheck --fix " + shown;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), command.size())), command) << test.Uri << ": " << message;
    }
}

// The fix of the lines after the last entry deletes them: its title shows
// the first 40 bytes of them, and never part of a character.
TEST(LspClient, CutsALongFixTitleAtACharactersStart) {
    const std::string uri = "file:///work/PELODRIN.DEF";
    struct Case {
        std::string After;  // the JSON of the lines after the last entry
        std::string Title;
    } cases[] = {
        {";" + std::string(37, 'x') + "\\r\\n", "Delete \";" + std::string(37, 'x') + "\\r\\n\""},  // 40 bytes
        {";" + std::string(38, 'x') + "\\r\\n", "Delete \";" + std::string(38, 'x') + "\\r...\""},  // 41
        {";" + std::string(37, 'x') + "\xE3\x81\x82\\r\\n", "Delete \";" + std::string(37, 'x') + "...\""},
        {";" + std::string(36, 'x') + "\xE3\x81\x82\\r\\n", "Delete \";" + std::string(36, 'x') + "\xE3\x81\x82...\""},
        {";" + std::string(37, 'x') + "\xC3\xA9\\r\\n", "Delete \";" + std::string(37, 'x') + "\xC3\xA9...\""},
        {";" + std::string(38, 'x') + "\xC3\xA9\\r\\n", "Delete \";" + std::string(38, 'x') + "...\""},
        {";" + std::string(39, 'x') + "\xC3\xA9\\r\\n", "Delete \";" + std::string(39, 'x') + "...\""},
    };
    for (const Case& test : cases) {
        const std::string actions = R"({"jsonrpc":"2.0","id":7,"method":"textDocument/codeAction","params":{"textDocument":{"uri":")" + uri +
                                    R"("},"range":{"start":{"line":0,"character":0},"end":{"line":99,"character":0}},"context":{"diagnostics":[]}}})";
        Session session = RunOf({kInitialize, kInitialized, Open(uri, Entry("a") + test.After), actions, kShutdown, kExit});
        const json* answer = Response(session, 7);
        ASSERT_NE(answer, nullptr) << test.After;
        ASSERT_EQ((*answer)["result"].size(), 1u) << answer->dump();
        EXPECT_EQ((*answer)["result"][0]["title"], test.Title) << test.After;
    }
}

// The log says once a document that not all its entries are symbols.
TEST(LspClient, TellsOnceADocumentThatNotAllItsEntriesAreSymbols) {
    const std::string over = Repeated(Entry("a"), 10001), at = Repeated(Entry("a"), 10000);
    Session session = RunOf({kInitialize, kInitialized, Open("file:///over", over), Change("file:///over", over + Entry("b"), 2),
                              Open("file:///at", at), Change("file:///at", at, 2), kShutdown, kExit});
    EXPECT_EQ(Count(session.Log, "only the first 10000 entries are listed as symbols in file:///over\n"), 1u) << session.Log;
    EXPECT_EQ(Count(session.Log, "only the first"), 1u) << session.Log;
    EXPECT_EQ(session.Status, 0);
}

// Parameters of the wrong form: the notification does nothing, and the
// log names its method and the problem.
TEST(LspClient, LogsParametersOfTheWrongFormWithTheirMethod) {
    Session session = RunOf({kInitialize, kInitialized,
                              R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a","version":1,"text":5}}})",
                              R"({"jsonrpc":"2.0","method":"textDocument/didSave","params":{"textDocument":{"uri":7}}})",
                              kShutdown, kExit});
    EXPECT_NE(session.Log.find("defcheck: textDocument/didOpen: parameters of the wrong form: [json.exception.type_error.302] type must be string, but is number\n"),
              std::string::npos) << session.Log;
    EXPECT_NE(session.Log.find("defcheck: textDocument/didSave: parameters of the wrong form: "), std::string::npos) << session.Log;
    EXPECT_TRUE(Published(session, "file:///a").empty());
    EXPECT_EQ(session.Status, 0);
}

// Only an array of encodings is read; anything else leaves UTF-16.
TEST(LspClient, ReadsThePositionEncodingsOfAnArrayOnly) {
    struct Case {
        const char* Capabilities;
        const char* Encoding;
    } cases[] = {
        {R"({"general":{"positionEncodings":["utf-16","utf-8"]}})", "utf-8"},
        {R"({"general":{"positionEncodings":"utf-8"}})", "utf-16"},
        {R"({"general":{"positionEncodings":{"utf-8":true}}})", "utf-16"},
        {R"({"general":{"positionEncodings":["utf-32"]}})", "utf-16"},
        {R"({"general":"utf-8"})", "utf-16"},
    };
    for (const Case& test : cases) {
        std::string initialize = std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":)") +
                                 test.Capabilities + "}}";
        Session session = RunOf({initialize, kShutdown, kExit});
        const json* answer = Response(session, 1);
        ASSERT_NE(answer, nullptr) << test.Capabilities;
        EXPECT_EQ((*answer)["result"]["capabilities"]["positionEncoding"], test.Encoding) << test.Capabilities;
    }
}

// A request of a method the server does not know is answered -32601 and
// named; a response from the client is no request, and is not answered.
TEST(LspClient, AnswersAnUnknownMethodAndNoResponse) {
    Session session = RunOf({kInitialize, kInitialized,
                              R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{}})",
                              R"({"jsonrpc":"2.0","id":3,"result":null})",
                              R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"no"}})",
                              kShutdown, kExit});
    const json* unknown = Response(session, 2);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ((*unknown)["error"], json({{"code", -32601}, {"message", "no such method: textDocument/definition"}}));
    EXPECT_EQ(Response(session, 3), nullptr);
    EXPECT_EQ(Response(session, 4), nullptr);
    EXPECT_EQ(session.Messages.size(), 3u);  // initialize, the unknown method, shutdown
    EXPECT_EQ(session.Status, 0);
}

// How a session ends: its status and its last log line.
TEST(LspClient, EndsWithTheStatusAndLogLineOfItsEnd) {
    const std::string readFailed = "defcheck: standard input could not be read; the server ends\n";
    const std::string outputBroken = "defcheck: standard output is broken; the server ends\n";
    struct Case {
        const char* Name;
        Session Ended;
        int Status;
        std::string LastLog;
    } cases[] = {
        {"shutdown and exit", RunOf({kInitialize, kShutdown, kExit}), 0, ""},
        {"shutdown, then the input ends", RunOf({kInitialize, kShutdown}), 0, ""},
        {"the input ends without shutdown", RunOf({kInitialize, kInitialized}), 1, ""},
        {"exit without shutdown", RunOf({kInitialize, kExit}), 1, ""},
        {"a read fails", RunOf({kInitialize}, "", true), 1, readFailed},
        {"a read fails inside a message", RunOf({kInitialize}, "Content-Length: 10\r\n\r\n{}", true), 1, readFailed},
        {"the output is broken", RunOf({kInitialize, kInitialized, kShutdown, kExit}, "", false, 0), 1, outputBroken},
        {"the output breaks later", RunOf({kInitialize, kInitialized, kShutdown, kExit}, "", false, 1), 1, outputBroken},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.Ended.Status, test.Status) << test.Name;
        const std::string& log = test.Ended.Log;
        size_t lastLine = log.size() < 2 ? std::string::npos : log.rfind('\n', log.size() - 2);
        EXPECT_EQ(lastLine == std::string::npos ? log : log.substr(lastLine + 1), test.LastLog) << test.Name << ": " << log;
    }
}

// A client that writes through iconv-lite: each character code page 932
// writes as a look-alike is an error with the look-alike to write, and so
// is each user-defined character, first to last.
TEST(LspClient, JudgesTheCharactersAsTheClientsWriterWritesThem) {
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"shiftJisWriter":"iconv-lite"}}})";
    struct Case {
        const char* Character;
        const char* Said;
    } cases[] = {
        {"\u00A2", "\"\xC2\xA2\" (U+00A2) has no Shift-JIS form in this editor: it would be written as ?; write \"\xEF\xBF\xA0\" (U+FFE0), which looks the same"},
        {"\u00A3", "\"\xC2\xA3\" (U+00A3) has no Shift-JIS form in this editor: it would be written as ?; write \"\xEF\xBF\xA1\" (U+FFE1), which looks the same"},
        {"\u00AC", "\"\xC2\xAC\" (U+00AC) has no Shift-JIS form in this editor: it would be written as ?; write \"\xEF\xBF\xA2\" (U+FFE2), which looks the same"},
        {"\u2014", "\"\xE2\x80\x94\" (U+2014) has no Shift-JIS form in this editor: it would be written as ?; write \"\xE2\x80\x95\" (U+2015), which looks the same"},
        {"\u2016", "\"\xE2\x80\x96\" (U+2016) has no Shift-JIS form in this editor: it would be written as ?; write \"\xE2\x88\xA5\" (U+2225), which looks the same"},
        {"\u2212", "\"\xE2\x88\x92\" (U+2212) has no Shift-JIS form in this editor: it would be written as ?; write \"\xEF\xBC\x8D\" (U+FF0D), which looks the same"},
        {"\u301C", "\"\xE3\x80\x9C\" (U+301C) has no Shift-JIS form in this editor: it would be written as ?; write \"\xEF\xBD\x9E\" (U+FF5E), which looks the same"},
        {"\uE000", "\"\xEE\x80\x80\" (U+E000) is a user-defined character, which this editor writes as ?; replace it with another character, or edit the file in an editor that keeps it"},
        {"\uE757", "\"\xEE\x9D\x97\" (U+E757) is a user-defined character, which this editor writes as ?; replace it with another character, or edit the file in an editor that keeps it"},
        {"\uE758", "\"\xEE\x9D\x98\" (U+E758) has no Shift-JIS form: it would be written as ?; replace it with another character"},
    };
    for (const Case& test : cases) {
        Session session = RunOf({initialize, kInitialized, Open("file:///a", Entry(std::string("a") + test.Character)), kShutdown, kExit});
        std::vector<json> published = Published(session, "file:///a");
        ASSERT_EQ(published.size(), 1u) << test.Character;
        ASSERT_EQ(published[0].size(), 1u) << test.Character << published[0].dump();
        EXPECT_EQ(published[0][0]["code"], "not-shift-jis") << test.Character;
        EXPECT_EQ(published[0][0]["severity"], 1) << test.Character;
        EXPECT_EQ(published[0][0]["message"], test.Said) << test.Character;
    }
}

// The first 100 characters the file cannot hold are listed; the last one
// listed says how many more there are, when there are more.
TEST(LspClient, ListsTheFirstHundredCharactersTheFileCannotHold) {
    const std::string emoji = "\\ud83d\\ude00";
    for (size_t count : {99, 100, 101}) {
        Session session = RunOf({kInitialize, kInitialized, Open("file:///a", Entry(Repeated(emoji, count))), kShutdown, kExit});
        std::vector<json> published = Published(session, "file:///a");
        ASSERT_EQ(published.size(), 1u) << count;
        size_t listed = 0;
        json last, more;
        for (const json& diagnostic : published[0]) {
            if (diagnostic["code"] == "not-shift-jis") {
                ++listed;
                last = diagnostic;
            }
            if (diagnostic["code"] == "lsp-more-characters") more = diagnostic;
        }
        EXPECT_EQ(listed, std::min<size_t>(count, 100)) << count;
        // What is not listed is a diagnostic of its own, after the last
        // listed and at its place.
        EXPECT_EQ(more.is_null(), count < 101) << count;
        if (more.is_null()) continue;
        EXPECT_EQ(more["message"], "1 more character that Shift-JIS cannot hold is not listed");
        EXPECT_EQ(more["severity"], 3);
        EXPECT_EQ(more["range"], last["range"]);
        // Among the check's findings by place: right after the last listed.
        size_t at = 0;
        while (published[0][at] != more) ++at;
        EXPECT_EQ(published[0][at - 1], last);
    }
}

// Blanks and tabs around a header's name and value are no part of them.
TEST(LspClient, ReadsHeaderLinesWithBlanksAroundTheirParts) {
    const std::string headers[] = {
        "Content-Length: 2 \r\n", "Content-Length: 2\t\r\n", "Content-Length:\t2 \t \r\n",
        "Content-Length :2\r\n", " \tContent-Length\t: 2\r\n", "Content-Length: 2\t\n",
    };
    for (const std::string& header : headers) {
        std::string stream = header + "Content-Type: x \t\r\n\r\n[]";
        std::string_view left = stream;
        FrameReader reader;
        reader.Source = {ReadBytes, &left};
        std::string body;
        EXPECT_EQ(ReadFrame(reader, body), FrameStatus::Message) << header;
        EXPECT_EQ(body, "[]") << header;
        EXPECT_EQ(ReadFrame(reader, body), FrameStatus::EndOfInput) << header;
    }
}

// A read that fails is told as such, wherever it comes.
TEST(LspClient, TellsAFailedReadAsOne) {
    struct Case {
        std::string Before;  // what is read before the read that fails
        size_t Messages;
    } cases[] = {
        {"", 0},
        {"Content-Len", 0},
        {"Content-Length: 5\r\n\r\n{", 0},
        {FrameOf("[]") + "Content-Length: 9000\r\n\r\n" + std::string(5000, ' '), 1},
    };
    for (const Case& test : cases) {
        Input input{test.Before, 0, true};
        FrameReader reader;
        reader.Source = {ReadInput, &input};
        std::string body;
        for (size_t i = 0; i < test.Messages; ++i) EXPECT_EQ(ReadFrame(reader, body), FrameStatus::Message);
        EXPECT_EQ(ReadFrame(reader, body), FrameStatus::ReadFailed) << test.Before.substr(0, 40);
    }
}

}  // namespace

std::string HintRequest(const std::string& uri, int id, int from, int to) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"textDocument/inlayHint","params":{"textDocument":{"uri":")" +
           uri + R"("},"range":{"start":{"line":)" + std::to_string(from) + R"(,"character":0},"end":{"line":)" +
           std::to_string(to) + R"(,"character":0}}}})";
}

// The hints of each line alone are those of the whole text, whatever the
// shifts, line ends and marks in it: the reading of a range starts where
// the check is at the start of an entry.
TEST(LspClient, HintsEachLineAsTheWholeText) {
    const std::string uri = "file:///work/PELODRIN.DEF";
    const std::string cases[] = {
        Entry("a") + "b\\r\\nTRUE\\r\\nFALSE\\r\\n1\\r\\n2\\r\\n" + Entry("c") + "d\\r\\n1\\r\\nTRUE\\r\\nTRUE\\r\\nFALSE\\r\\n3\\r\\n4\\r\\n" +
            Entry("e") + "# f\\r\\n" + Entry("f") + "g\\r\\n1\\r\\n",
        // Two lines missing, two too many, a text lost, values that start entries.
        Entry("a") + "b\\r\\n1\\r\\nTRUE\\r\\n" + Entry("c") + "d\\r\\n1\\r\\nTRUE\\r\\nFALSE\\r\\nTRUE\\r\\nFALSE\\r\\n1\\r\\n2\\r\\n" +
            "1\\r\\nTRUE\\r\\nFALSE\\r\\n1\\r\\n2\\r\\n" + Entry("x") + Entry("TRUE", "FALSE") + Entry("y"),
        // A byte-order mark, comments and blank lines, a Ctrl-Z before the end.
        "\xEF\xBB\xBF; c\\r\\n\\r\\n" + Entry("a", "40000 ; w") + "\\r\\n; n\\r\\n" + Entry("b", "1O") + Entry("c") + "\\u001a" + Entry("d"),
        // LF line ends: def2cfg reads one line.
        "a\\n1\\nTRUE\\nFALSE\\n1\\n2\\n" + Entry("b"),
    };
    for (const std::string& text : cases) {
        std::vector<std::string> bodies = {kInitialize, kInitialized, Open(uri, text), HintRequest(uri, 100, 0, 99)};
        for (int line = 0; line < 60; ++line) bodies.push_back(HintRequest(uri, 200 + line, line, line + 1));
        bodies.insert(bodies.end(), {kShutdown, kExit});
        Session session = RunOf(bodies);
        const json* whole = Response(session, 100);
        ASSERT_NE(whole, nullptr) << text;
        json lines = json::array();
        for (int line = 0; line < 60; ++line) {
            const json* one = Response(session, 200 + line);
            ASSERT_NE(one, nullptr) << text << ": " << line;
            for (const json& hint : (*one)["result"]) lines.push_back(hint);
        }
        EXPECT_GE((*whole)["result"].size(), 6u) << text;
        EXPECT_EQ((*whole)["result"], lines) << text;
        EXPECT_EQ(session.Status, 0);
    }
}

// Folds and hints of an unknown document are none; a range of the wrong
// form is refused.
TEST(LspClient, AnswersHintsAndFoldsOfWhatItHas) {
    const std::string folds = R"({"jsonrpc":"2.0","id":3,"method":"textDocument/foldingRange","params":{"textDocument":{"uri":"file:///none"}}})";
    const std::string noRange = R"({"jsonrpc":"2.0","id":4,"method":"textDocument/inlayHint","params":{"textDocument":{"uri":"file:///a"}}})";
    Session session = RunOf({kInitialize, kInitialized, Open("file:///a", Entry("a")), HintRequest("file:///none", 2, 0, 9), folds, noRange,
                             kShutdown, kExit});
    ASSERT_NE(Response(session, 2), nullptr);
    EXPECT_EQ((*Response(session, 2))["result"], json::array());
    EXPECT_EQ((*Response(session, 3))["result"], json::array());
    EXPECT_EQ((*Response(session, 4))["error"]["code"], -32602);
    EXPECT_EQ(session.Status, 0);
}
