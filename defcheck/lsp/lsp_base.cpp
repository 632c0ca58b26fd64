// What every part of the server shares: its words in the client's
// language, its log, the messages it sends and the client's positions.
#include "lsp_session.h"

#include "lsp_framing.h"

#include <string>

namespace {

// Lines and characters are unsigned 31-bit integers.
constexpr uint64_t kMaxPositionNumber = 0x7FFFFFFF;

// An unsigned number is compared as uint64_t, before a conversion to int64_t could make a huge one
// negative. Fractions and strings fail both tests and throw too, so 2147483647 passes while
// 2147483648 and 1.0 do not.
int64_t PositionNumber(const json& number) {
    bool fits = number.is_number_unsigned() ? number.get<uint64_t>() <= kMaxPositionNumber
                : number.is_number_integer() && number.get<int64_t>() >= 0 &&
                      number.get<int64_t>() <= static_cast<int64_t>(kMaxPositionNumber);
    if (!fits) {
        throw WrongForm{"a position that is no pair of integers from 0 to 2147483647"};
    }
    return number.get<int64_t>();
}

}  // namespace

// A client's position.
DocumentPosition PositionOf(const json& position) {
    // A missing member throws from at(), so a caller gets a whole position or none.
    return {PositionNumber(position.at("line")), PositionNumber(position.at("character"))};
}

json PositionJson(DocumentPosition position) {
    return {{"line", position.Line}, {"character", position.Character}};
}

Utf8Converter ShowConverter(const Server& server) {
    // Null follows the same flag that StyleOf puts in ShowSjisAsUtf8, which keeps converted texts
    // and messages in step.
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

// Suits messages without numbers or texts of their own, as all but What stays value-initialised.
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

// With the replace handler, bytes that are not UTF-8, such as the FF that FileNameOf makes of %FF,
// become U+FFFD where dump would otherwise throw.
bool Send(const Server& server, const json& message) {
    std::string frame = FrameOf(message.dump(-1, ' ', false, json::error_handler_t::replace));
    return server.Io.Output.Write(server.Io.Output.Context, frame);
}
