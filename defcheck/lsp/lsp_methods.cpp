// The server's methods, each bound once: its name, its handler and what
// the server tells of it in the capabilities of its answer to initialize.
#include "lsp_session.h"

#include <string>

namespace {

// Goes down params key by key; a missing key or a value that is no object leaves the default,
// UTF-16. The contains check must come first: operator[] on a const json is undefined for an
// absent key.
void ChooseEncoding(Server& server, const json& params) {
    const json* encodings = &params;
    for (const char* key : {"capabilities", "general", "positionEncodings"}) {
        if (!encodings->is_object() || !encodings->contains(key)) return;
        encodings = &(*encodings)[key];
    }
    if (!encodings->is_array()) return;
    for (const json& offered : *encodings) {
        // The place in the client's list does not count: ["utf-16", "utf-8"] still gives UTF-8. An
        // element that is no string compares unequal and does not throw.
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
    // Starting the table again empties the forms it keeps and hands its own Convert back in, so
    // the conversion stays. No document is open yet, since notifications are dropped until
    // initialize has run.
    StartSjisTable(server.Table, server.Table.Convert, IconvLiteForm);
}

// The most folding ranges the client takes, where it says.
void ChooseFoldingLimit(Server& server, const json& params) {
    const json* limit = &params;
    for (const char* key : {"capabilities", "textDocument", "foldingRange", "rangeLimit"}) {
        if (!limit->is_object() || !limit->contains(key)) return;
        limit = &(*limit)[key];
    }
    // A negative, fractional or non-numeric limit leaves 0, which stands for no limit given.
    if (limit->is_number_unsigned()) server.FoldingRangeLimit = limit->get<size_t>();
}

// The choices come before Capabilities, which reports the chosen encoding. They pass over absent
// or mistyped parameters instead of throwing, so initialize still succeeds with the defaults.
json Initialize(Server& server, const json& params) {
    ChooseEncoding(server, params);
    ChooseLanguage(server, params);
    ChooseWriter(server, params);
    ChooseFoldingLimit(server, params);
    server.Initialized = true;
    return {{"capabilities", Capabilities(server)}, {"serverInfo", {{"name", "defcheck"}, {"version", "1.0.0"}}}};
}

// Only sets the flag: the session runs on until exit or the end of input, and the flag then makes
// the exit code 0. The nullptr becomes a JSON null result.
json Shutdown(Server& server, const json&) {
    server.ShutDown = true;
    return nullptr;
}

// A missing key makes at throw a json exception, which HandleRequest answers as invalid
// parameters. A URI that is not open is no error and gets an empty list.
json CodeActionsOf(Server& server, const json& params) {
    std::string uri = params.at("textDocument").at("uri");
    Document* doc = Find(server, uri);
    return doc ? CodeActions(server, *doc, uri, params) : json::array();
}

json SymbolsOf(Server& server, const json& params) {
    Document* doc = Find(server, params.at("textDocument").at("uri"));
    return doc ? Symbols(server, *doc) : json::array();
}

// Without an open document the answer is JSON null, not an empty list. The position is looked up
// only once the document is found.
json HoverOf(Server& server, const json& params) {
    Document* doc = Find(server, params.at("textDocument").at("uri"));
    return doc ? Hover(server, *doc, params.at("position")) : json();
}

json InlayHintsOf(Server& server, const json& params) {
    Document* doc = Find(server, params.at("textDocument").at("uri"));
    return doc ? InlayHints(server, *doc, params) : json::array();
}

json FoldingRangesOf(Server& server, const json& params) {
    Document* doc = Find(server, params.at("textDocument").at("uri"));
    return doc ? FoldingRanges(server, *doc) : json::array();
}

// The capability is JSON, under its key; the four notifications of the
// documents share the one of textDocumentSync, told with didOpen.
constexpr ServerMethod kMethods[] = {
    {"initialize", Initialize, nullptr, {}, nullptr},
    {"shutdown", Shutdown, nullptr, {}, nullptr},
    {"textDocument/didOpen", nullptr, DidOpen, "textDocumentSync", R"({"openClose":true,"change":1,"save":{"includeText":true}})"},
    {"textDocument/didChange", nullptr, DidChange, {}, nullptr},
    {"textDocument/didSave", nullptr, DidSave, {}, nullptr},
    {"textDocument/didClose", nullptr, DidClose, {}, nullptr},
    {"textDocument/codeAction", CodeActionsOf, nullptr, "codeActionProvider", R"({"codeActionKinds":["quickfix","source.fixAll"]})"},
    {"textDocument/documentSymbol", SymbolsOf, nullptr, "documentSymbolProvider", "true"},
    {"textDocument/hover", HoverOf, nullptr, "hoverProvider", "true"},
    {"textDocument/inlayHint", InlayHintsOf, nullptr, "inlayHintProvider", "true"},
    {"textDocument/foldingRange", FoldingRangesOf, nullptr, "foldingRangeProvider", "true"},
};

}  // namespace

// The match is exact, case included. The pointer goes into the constant table, so it stays valid.
const ServerMethod* FindMethod(std::string_view name) {
    for (const ServerMethod& method : kMethods) {
        if (method.Name == name) return &method;
    }
    return nullptr;
}

json Capabilities(const Server& server) {
    json capabilities = {{"positionEncoding", server.Encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16"}};
    for (const ServerMethod& method : kMethods) {
        // Methods with no key carry a null CapabilityJson, so they must be skipped before parsing.
        if (!method.Capability.empty()) capabilities[std::string(method.Capability)] = json::parse(method.CapabilityJson);
    }
    return capabilities;
}
