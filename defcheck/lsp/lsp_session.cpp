/*
 * Runs a JSON-RPC session: frames are read one at a time, parsed, sorted into requests and
 * notifications, and passed to the handlers that FindMethod gives. One Server holds the state for
 * the whole session, and its Initialized and ShutDown flags decide what is accepted. A request
 * gets a result or an error, while a failing notification is only logged. The loop ends on exit,
 * at the end of input, on a bad frame or when output breaks, and the exit code is 0 only after a
 * shutdown.
 */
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

bool SendResult(const Server& server, const json& id, const json& result) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

bool SendError(const Server& server, const json& id, int code, std::string_view message) {
    return Send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// A null or fractional id is refused, so 7 and "a" pass but 1.5 does not.
bool IsValidId(const json& id) {
    return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

enum class Outcome { GoOn, Exit, OutputBroken };

// The shutdown test comes first, so after shutdown even initialize is refused. Each path sends one
// answer, and only a failed send ends the session.
Outcome HandleRequest(Server& server, const json& id, const std::string& method, const json& params) {
    bool sent;
    if (server.ShutDown) sent = SendError(server, id, kInvalidRequest, "the server is shut down");
    else if (!server.Initialized && method != "initialize") sent = SendError(server, id, kServerNotInitialized, "not initialized");
    else if (server.Initialized && method == "initialize") sent = SendError(server, id, kInvalidRequest, "already initialized");
    else {
        int code = 0;
        json result;
        try {
            const ServerMethod* bound = FindMethod(method);
            // A notification's name sent with an id, such as textDocument/didOpen, has no Answer
            // and is reported as an unknown method.
            if (bound && bound->Answer) result = bound->Answer(server, params);
            else code = kMethodNotFound;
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

// Nothing is sent back for an unknown method or bad parameters. Only a handler that returns false,
// its output being gone, stops the session.
Outcome HandleNotification(Server& server, const std::string& method, json& params) {
    if (!server.Initialized || server.ShutDown) return Outcome::GoOn;
    try {
        const ServerMethod* bound = FindMethod(method);
        if (bound && bound->Notice && !bound->Notice(server, params)) return Outcome::OutputBroken;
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
    // Swapping with an empty string gives up the buffer, where clear would keep its capacity.
    std::string().swap(body);
    if (message.is_discarded()) {
        Log(server, "a message that is no JSON");
        // The id could not be read, so the error carries a null one.
        return SendError(server, nullptr, kParseError, "the message is no JSON") ? Outcome::GoOn : Outcome::OutputBroken;
    }
    bool hasId = message.is_object() && message.contains("id");
    // An array of messages is no object, so it gets a single error with a null id.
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
    // Moved out of the message so that a long text is not copied.
    json params = message.contains("params") ? std::move(message["params"]) : json::object();
    if (hasId) return HandleRequest(server, message["id"], method, params);
    // Tested before HandleNotification, which would drop it before initialize or after shutdown.
    // An exit that carries an id was already taken as a request and does not end the session.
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

// The result of the write is dropped: a lost log line does not end the session.
void WriteStandardError(void*, std::string_view line) {
    OsWriteAll(OsStandardError(), line.data(), line.size());
}

}  // namespace



int RunLanguageSession(const SessionIo& io, bool conversion, Language lang) {
    Server server;
    server.Io = io;
    server.Lang = lang;
    server.Conversion = conversion;
    // Without a converter, characters past ASCII have no form unless a writer gives one. Documents
    // keep a pointer to this table, so it must live as long as they do.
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
        // Written directly, since the Server that Log needs is made only in RunLanguageSession.
        WriteStandardError(nullptr, "defcheck: no Shift-JIS conversion at hand: only ASCII texts are checked as they are\n");
    }
    return RunLanguageSession(io, conversion, lang);
}
