// Fuzzes the language server: the input is what the client writes, a
// stream of framed messages, read in pieces of a size the first byte picks.
// Whatever it holds, every message the server writes is framed JSON-RPC
// 2.0, a response answers a request of the input (or has a null id), and
// the output stays within a multiple of the input. The server's own reading
// of each message, long strings and all, is the JSON parser's, but for the
// values nested past kMaxJsonDepth, which it reads as null, and a NUL byte,
// which it refuses.
#include "lsp_framing.h"
#include "lsp_json.h"
#include "lsp_server.h"
#include "os.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

// A code action repeats its diagnostic, and a short request can ask for
// all the actions of a document: the output may be much longer than the
// input, never without bound.
constexpr size_t kOutputPerInputByte = 8192;
constexpr size_t kOutputAllowance = 1 << 20;

void Require(bool holds) {
    if (!holds) abort();
}

struct Memory {
    std::string_view Bytes;
    size_t Piece;
};

int64_t ReadMemory(void* context, char* buffer, size_t size) {
    Memory& memory = *static_cast<Memory*>(context);
    size_t count = std::min({size, memory.Piece, memory.Bytes.size()});
    memcpy(buffer, memory.Bytes.data(), count);
    memory.Bytes.remove_prefix(count);
    return static_cast<int64_t>(count);
}

// The value with what nests past kMaxJsonDepth as null; it goes no deeper
// than that.
json CutPast(const json& value, size_t depth = 0) {
    if (!value.is_structured()) return value;
    if (depth == kMaxJsonDepth) return nullptr;
    json cut = value.is_array() ? json::array() : json::object();
    for (auto item = value.begin(); item != value.end(); ++item) {
        if (value.is_array()) cut.push_back(CutPast(*item, depth + 1));
        else cut[item.key()] = CutPast(*item, depth + 1);
    }
    return cut;
}

// Whether a null stands where a value was cut.
bool HasCutValue(const json& value, size_t depth = 0) {
    if (depth == kMaxJsonDepth) return value.is_null();
    if (!value.is_structured()) return false;
    for (const json& item : value) {
        if (HasCutValue(item, depth + 1)) return true;
    }
    return false;
}

// The message as the server reads it, held to the parser's reading. Where
// the parser refuses a message, its part nested too deep may have been what
// it refused.
json ReadAsTheParser(std::string body) {
    json parsed = json::parse(body, nullptr, false);
    bool nul = body.find('\0') != std::string::npos;
    json read = ParseMessage(body);
    if (nul) Require(read.is_discarded());
    else if (parsed.is_discarded()) Require(read.is_discarded() || HasCutValue(read));
    else Require(read == CutPast(parsed));
    return read;
}

// The ids of the input's requests, as the server's own reader splits it.
std::vector<json> RequestIds(std::string_view bytes) {
    Memory memory{bytes, bytes.size()};
    FrameReader reader;
    reader.Source = {ReadMemory, &memory};
    std::vector<json> ids;
    std::string body;
    while (ReadFrame(reader, body) == FrameStatus::Message) {
        json message = ReadAsTheParser(body);
        if (message.is_object() && message.contains("id")) ids.push_back(message["id"]);
    }
    return ids;
}

struct Output {
    std::vector<json> Ids;
    size_t Bytes = 0;
    size_t Limit = 0;
};

bool IsRequestId(const Output& output, const json& id) {
    for (const json& sent : output.Ids) {
        if (sent == id) return true;
    }
    return false;
}

void RequireMessage(const Output& output, const json& message) {
    Require(message.is_object() && message.value("jsonrpc", json()) == "2.0");
    if (message.contains("id")) {
        const json& id = message["id"];
        Require(id.is_null() || IsRequestId(output, id));
        Require(message.contains("result") != message.contains("error"));
        Require(!message.contains("method"));
        if (message.contains("error")) Require(message["error"].at("code").is_number_integer());
    } else {
        Require(message.value("method", json()) == "textDocument/publishDiagnostics");
        const json& params = message.at("params");
        Require(params.at("uri").is_string() && params.at("diagnostics").is_array());
    }
}

// One frame, whole: its header and as many bytes as the header says.
bool TakeFrame(void* context, std::string_view frame) {
    Output& output = *static_cast<Output*>(context);
    output.Bytes += frame.size();
    Require(output.Bytes <= output.Limit);
    constexpr std::string_view kHead = "Content-Length: ";
    Require(frame.substr(0, kHead.size()) == kHead);
    size_t end = frame.find("\r\n\r\n");
    Require(end != std::string_view::npos);
    std::string length(frame.substr(kHead.size(), end - kHead.size()));
    Require(!length.empty() && length.find_first_not_of("0123456789") == std::string::npos);
    std::string_view body = frame.substr(end + 4);
    Require(std::stoull(length) == body.size());
    json message = json::parse(body, nullptr, false);
    Require(!message.is_discarded());
    RequireMessage(output, message);
    return true;
}

void DiscardLog(void*, std::string_view line) {
    Require(line.substr(0, 10) == "defcheck: " && !line.empty() && line.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool conversion = OsStartSjisConversion();
    if (size == 0) return 0;
    size_t piece = data[0] == 0 ? 4096 : data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Output output;
    output.Ids = RequestIds(bytes);
    output.Limit = kOutputAllowance + kOutputPerInputByte * bytes.size();
    Memory memory{bytes, piece};
    SessionIo io{{ReadMemory, &memory}, {TakeFrame, &output}, {DiscardLog, nullptr}};
    int status = RunLanguageSession(io, conversion);
    Require(status == 0 || status == 1);
    return 0;
}
