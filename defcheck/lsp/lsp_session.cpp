#include "lsp_session.h"

#include "lsp_framing.h"
#include "lsp_json.h"
#include "os.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// Lines and characters are unsigned 31-bit integers.
constexpr uint64_t kMaxPositionNumber = 0x7FFFFFFF;

int64_t PositionNumber(const json& number) {
    bool fits = number.is_number_unsigned() ? number.get<uint64_t>() <= kMaxPositionNumber
                : number.is_number_integer() && number.get<int64_t>() >= 0 &&
                      number.get<int64_t>() <= static_cast<int64_t>(kMaxPositionNumber);
    if (!fits) {
        throw WrongForm{"a position that is no pair of integers from 0 to 2147483647"};
    }
    return number.get<int64_t>();
}

bool SendResult(const Server& server, const json& id, const json& result) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

bool SendError(const Server& server, const json& id, int code, std::string_view message) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void ChooseEncoding(Server& server, const json& params) {
    const json* encodings = &params;
    for (const char* key : {"capabilities", "general", "positionEncodings"}) {
        if (!encodings->is_object() || !encodings->contains(key)) return;
        encodings = &(*encodings)[key];
    }
    if (!encodings->is_array()) return;
    for (const json& offered : *encodings) {
        if (offered == "utf-8") server.Encoding = PositionEncoding::Utf8;
    }
}

// The client's locale ("ja", "ja-JP" for Japanese, any other for English)
// wins over the user's language.
void ChooseLanguage(Server& server, const json& params) {
    if (!params.is_object()) return;
    auto locale = params.find("locale");
    if (locale == params.end() || !locale->is_string()) return;
    server.Lang = locale->get_ref<const std::string&>().rfind("ja", 0) == 0 ? Language::Japanese : Language::English;
}

// The client says it writes files through iconv-lite, as VS Code does:
// {"initializationOptions": {"shiftJisWriter": "iconv-lite"}}.
void ChooseWriter(Server& server, const json& params) {
    if (!params.is_object() || !params.contains("initializationOptions")) return;
    const json& options = params["initializationOptions"];
    if (!options.is_object()) return;
    auto writer = options.find("shiftJisWriter");
    if (writer == options.end() || !writer->is_string() || *writer != "iconv-lite") return;
    server.IconvLiteWriter = true;
    StartSjisTable(server.Table, server.Table.Convert, IconvLiteForm);
}

// The most folding ranges the client takes, where it says.
void ChooseFoldingLimit(Server& server, const json& params) {
    const json* limit = &params;
    for (const char* key : {"capabilities", "textDocument", "foldingRange", "rangeLimit"}) {
        if (!limit->is_object() || !limit->contains(key)) return;
        limit = &(*limit)[key];
    }
    if (limit->is_number_unsigned()) server.FoldingRangeLimit = limit->get<size_t>();
}

// A request's result; throws a json exception on parameters of the wrong
// shape, and sets code for a method it does not know.
json Answer(Server& server, const std::string& method, const json& params, int& code) {
    if (method == "initialize") {
        ChooseEncoding(server, params);
        ChooseLanguage(server, params);
        ChooseWriter(server, params);
        ChooseFoldingLimit(server, params);
        server.Initialized = true;
        return {{"capabilities", Capabilities(server)}, {"serverInfo", {{"name", "defcheck"}, {"version", "1.0.0"}}}};
    }
    if (method == "shutdown") {
        server.ShutDown = true;
        return nullptr;
    }
    if (method == "textDocument/codeAction") {
        std::string uri = params.at("textDocument").at("uri");
        Document* doc = Find(server, uri);
        return doc ? CodeActions(server, *doc, uri, params) : json::array();
    }
    if (method == "textDocument/documentSymbol") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? Symbols(server, *doc) : json::array();
    }
    if (method == "textDocument/hover") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? Hover(server, *doc, params.at("position")) : json();
    }
    if (method == "textDocument/inlayHint") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? InlayHints(server, *doc, params) : json::array();
    }
    if (method == "textDocument/foldingRange") {
        Document* doc = Find(server, params.at("textDocument").at("uri"));
        return doc ? FoldingRanges(server, *doc) : json::array();
    }
    code = kMethodNotFound;
    return nullptr;
}

bool IsValidId(const json& id) {
    return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

enum class Outcome { GoOn, Exit, OutputBroken };

Outcome HandleRequest(Server& server, const json& id, const std::string& method, const json& params) {
    bool sent;
    if (server.ShutDown) sent = SendError(server, id, kInvalidRequest, "the server is shut down");
    else if (!server.Initialized && method != "initialize") sent = SendError(server, id, kServerNotInitialized, "not initialized");
    else if (server.Initialized && method == "initialize") sent = SendError(server, id, kInvalidRequest, "already initialized");
    else {
        int code = 0;
        json result;
        try {
            result = Answer(server, method, params, code);
        } catch (const json::exception& problem) {
            code = kInvalidParams;
            Log(server, method, std::string(": parameters of the wrong form: ") + problem.what());
        } catch (const WrongForm& wrong) {
            code = kInvalidParams;
            Log(server, method, std::string(": ") + wrong.What);
        }
        if (code == kMethodNotFound) sent = SendError(server, id, code, "no such method: " + method);
        else if (code) sent = SendError(server, id, code, "invalid parameters");
        else sent = SendResult(server, id, result);
    }
    return sent ? Outcome::GoOn : Outcome::OutputBroken;
}

Outcome HandleNotification(Server& server, const std::string& method, json& params) {
    if (!server.Initialized || server.ShutDown) return Outcome::GoOn;
    try {
        if (!Notice(server, method, params)) return Outcome::OutputBroken;
    } catch (const json::exception& problem) {
        Log(server, method, std::string(": parameters of the wrong form: ") + problem.what());
    } catch (const WrongForm& wrong) {
        Log(server, method, std::string(": ") + wrong.What);
    }
    return Outcome::GoOn;
}

// The body is let go once read: a document's text is held once, in its
// Document.
Outcome Handle(Server& server, std::string& body) {
    ReplaceLoneSurrogates(body);
    json message = ParseMessage(body);
    std::string().swap(body);
    if (message.is_discarded()) {
        Log(server, "a message that is no JSON");
        return SendError(server, nullptr, kParseError, "the message is no JSON") ? Outcome::GoOn : Outcome::OutputBroken;
    }
    bool hasId = message.is_object() && message.contains("id");
    bool request = message.is_object() && message.contains("method") && message["method"].is_string() &&
                   (!hasId || IsValidId(message["id"]));
    if (!request) {
        // A response to a request of ours: this server sends none.
        if (hasId && !message.contains("method") && (message.contains("result") || message.contains("error"))) {
            return Outcome::GoOn;
        }
        json id = hasId && IsValidId(message["id"]) ? message["id"] : json();
        return SendError(server, id, kInvalidRequest, "no request") ? Outcome::GoOn : Outcome::OutputBroken;
    }
    std::string method = message["method"];
    json params = message.contains("params") ? std::move(message["params"]) : json::object();
    if (hasId) return HandleRequest(server, message["id"], method, params);
    if (method == "exit") return Outcome::Exit;
    return HandleNotification(server, method, params);
}

int64_t ReadStandardInput(void*, char* buffer, size_t size) {
    OsResult got = OsRead(OsStandardInput(), buffer, size);
    return got.Error ? -1 : got.Value;
}

bool WriteStandardOutput(void*, std::string_view frame) {
    return OsWriteAll(OsStandardOutput(), frame.data(), frame.size()) == 0;
}

void WriteStandardError(void*, std::string_view line) {
    OsWriteAll(OsStandardError(), line.data(), line.size());
}

}  // namespace

// A client's position.
DocumentPosition PositionOf(const json& position) {
    return {PositionNumber(position.at("line")), PositionNumber(position.at("character"))};
}

json PositionJson(DocumentPosition position) {
    return {{"line", position.Line}, {"character", position.Character}};
}

Utf8Converter ShowConverter(const Server& server) {
    return server.Conversion ? OsShowSjisCharacter : nullptr;
}

MessageStyle StyleOf(const Server& server, std::string_view fileName) {
    MessageStyle style;
    style.Lang = server.Lang;
    style.ShowSjisAsUtf8 = server.Conversion;
    style.FileName = fileName;
    return style;
}

std::string Say(const Server& server, const Finding& said) {
    std::string text;
    WriteFindingMessage(StringOut(text), said, StyleOf(server));
    return text;
}

std::string Say(const Server& server, Message what) {
    Finding said{};
    said.What = what;
    return Say(server, said);
}

void Log(const Server& server, std::string_view a, std::string_view b) {
    std::string line = "defcheck: ";
    line.append(a).append(b).append("\n");
    server.Io.Log.Write(server.Io.Log.Context, line);
}

bool Send(const Server& server, const json& message) {
    std::string frame = FrameOf(message.dump(-1, ' ', false, json::error_handler_t::replace));
    return server.Io.Output.Write(server.Io.Output.Context, frame);
}


int RunLanguageSession(const SessionIo& io, bool conversion, Language lang) {
    Server server;
    server.Io = io;
    server.Lang = lang;
    server.Conversion = conversion;
    StartSjisTable(server.Table, conversion ? OsUtf8ToSjis : nullptr);
    FrameReader reader;
    reader.Source = io.Input;
    std::string body;
    for (;;) {
        FrameStatus status = ReadFrame(reader, body);
        if (status == FrameStatus::EndOfInput) return server.ShutDown ? 0 : 1;
        if (status != FrameStatus::Message) {
            Log(server, FrameProblemText(status), "; the server ends");
            return 1;
        }
        Outcome outcome = Handle(server, body);
        if (outcome == Outcome::Exit) return server.ShutDown ? 0 : 1;
        if (outcome == Outcome::OutputBroken) {
            Log(server, "standard output is broken; the server ends");
            return 1;
        }
    }
}

int RunLanguageServer(Language lang) {
    SessionIo io{{ReadStandardInput, nullptr}, {WriteStandardOutput, nullptr}, {WriteStandardError, nullptr}};
    OsWidenPipe(OsStandardInput());
    bool conversion = OsStartSjisConversion();
    if (!conversion) {
        WriteStandardError(nullptr, "defcheck: no Shift-JIS conversion at hand: only ASCII texts are checked as they are\n");
    }
    return RunLanguageSession(io, conversion, lang);
}
