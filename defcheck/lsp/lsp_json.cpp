#include "lsp_json.h"

#include "byte_masks.h"
#include "lsp_text.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

using nlohmann::json;

namespace {

// A string value longer than this stands in the body given to the parser
// as "", and goes into the parsed message through the parser's callback.
constexpr size_t kLongStringBytes = 4096;

struct LongString {
    size_t Start;    // its opening quote
    size_t End;      // past its closing quote
    size_t ValueNo;  // which string value of the message it is
};

// Past the closing quote of the string that starts at body[at];
// std::string_view::npos when it has none.
size_t StringEnd(std::string_view body, size_t at) {
    for (size_t quote = body.find('"', at + 1); quote != std::string_view::npos; quote = body.find('"', quote + 1)) {
        size_t backslashes = 0;
        while (body[quote - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote + 1;
    }
    return std::string_view::npos;
}

// The four hex digits at inside[at], -1 when they are none.
int64_t HexUnit(std::string_view inside, size_t at) {
    if (at + 4 > inside.size()) return -1;
    int64_t unit = 0;
    for (size_t i = at; i < at + 4; ++i) {
        int digit = HexDigit(inside[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// What a backslash and this character stand for; 0 when they are no
// escape of one character.
char SimpleEscape(char escaped) {
    switch (escaped) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

// The escape at inside[at] (its backslash), read whole before the bytes it
// stands for are put at out: how many bytes it takes, 0 when the parser
// would refuse it; made is how many it makes, never more.
size_t DecodeEscape(std::string_view inside, size_t at, char* out, size_t& made) {
    char escaped = at + 1 < inside.size() ? inside[at + 1] : 0;
    char meant = SimpleEscape(escaped);
    if (meant) {
        out[0] = meant;
        made = 1;
        return 2;
    }
    if (escaped != 'u') return 0;
    int64_t unit = HexUnit(inside, at + 2);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return 0;
    if (unit < 0xD800 || unit > 0xDBFF) {
        made = PutUtf8(out, static_cast<uint32_t>(unit));
        return 6;
    }
    bool pair = at + 7 < inside.size() && inside[at + 6] == '\\' && inside[at + 7] == 'u';
    int64_t low = pair ? HexUnit(inside, at + 8) : -1;
    if (low < 0xDC00 || low > 0xDFFF) return 0;
    made = PutUtf8(out, static_cast<uint32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
    return 12;
}

// The text of a string whose bytes between the quotes are room[from] to
// room[from + size], made at room[0]: nothing is written past what has
// been read. Its size, or std::string::npos when the parser would refuse it.
size_t DecodeInPlace(char* room, size_t from, size_t size) {
    std::string_view inside(room, from + size);
    size_t made = 0;
    for (size_t at = from; at < inside.size();) {
        size_t wrote;
        at += CopyJsonLines(room + at, inside.size() - at, room + made, wrote);
        made += wrote;
        if (at == inside.size()) break;
        unsigned char byte = static_cast<unsigned char>(inside[at]);
        if (byte < 0x20) return std::string::npos;
        if (byte >= 0x80) {
            // The characters past ASCII in a row, moved down together.
            size_t start = at;
            do {
                uint32_t codePoint;
                size_t length = Utf8CharacterAt(inside, at, codePoint);
                if (length == 1) return std::string::npos;
                at += length;
            } while (at < inside.size() && static_cast<unsigned char>(inside[at]) >= 0x80);
            MoveBytesDown(room + start, at - start, room + made, inside.size() - start);
            made += at - start;
            continue;
        }
        size_t making;
        size_t length = DecodeEscape(inside, at, room + made, making);
        if (length == 0) return std::string::npos;
        made += making;
        at += length;
    }
    return made;
}

// The long string values of the body; false when it has none, or a string
// without its end: then the body goes to the parser as it is.
bool FindLongStrings(std::string_view body, std::vector<LongString>& found) {
    size_t stringValues = 0;
    for (size_t at = body.find('"'); at != std::string_view::npos; at = body.find('"', at)) {
        size_t end = StringEnd(body, at);
        if (end == std::string_view::npos) return false;
        size_t next = body.find_first_not_of(" \t\r\n", end);
        bool key = next != std::string_view::npos && body[next] == ':';
        if (!key && end - at > kLongStringBytes) found.push_back({at, end, stringValues});
        if (!key) ++stringValues;
        at = end;
    }
    return !found.empty();
}

// Past the bracket that closes the array or object opening at body[at];
// std::string_view::npos when it has none.
size_t ValueEnd(std::string_view body, size_t at) {
    size_t depth = 0;
    for (; at < body.size(); ++at) {
        char c = body[at];
        if (c == '"') {
            at = StringEnd(body, at);
            if (at == std::string_view::npos) return at;
            --at;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

// Each array or object of the body that would open a level past
// kMaxJsonDepth made null; one without its end takes the rest of the body
// with it, which leaves the values around it unclosed.
void CutDeepValues(std::string& body) {
    std::string cut;
    size_t depth = 0, copied = 0;
    for (size_t at = 0; at < body.size(); ++at) {
        char c = body[at];
        if (c == '"') {
            at = StringEnd(body, at);
            if (at == std::string_view::npos) break;
            --at;
        } else if ((c == '[' || c == '{') && depth == kMaxJsonDepth) {
            size_t end = ValueEnd(body, at);
            cut.append(body, copied, at - copied).append("null");
            copied = end == std::string_view::npos ? body.size() : end;
            at = copied - 1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    if (copied == 0) return;
    body = std::move(cut.append(body, copied));
}

// The body with each long string value as "".
std::string ShortBody(std::string_view body, const std::vector<LongString>& strings) {
    std::string shortBody;
    size_t copied = 0;
    for (const LongString& string : strings) {
        shortBody.append(body.substr(copied, string.Start - copied)).append("\"\"");
        copied = string.End;
    }
    return shortBody.append(body.substr(copied));
}

}  // namespace


namespace {

bool IsSurrogate(int64_t unit, int64_t first) {
    return unit >= first && unit <= first + 0x3FF;
}

}  // namespace

// The escapes of a message are where its text is JSON: a backslash outside
// a string is none anyway. A "\u" is an escape where an even number of
// backslashes comes right before it; the escapes are found without telling
// strings apart, and without a stop at each "\r\n" of a document's text.
void ReplaceLoneSurrogates(std::string& body) {
    std::string_view view(body);
    for (size_t at = PairRun(view.data(), view.size(), '\\', 'u'); at < view.size();
         at += 1 + PairRun(view.data() + at + 1, view.size() - at - 1, '\\', 'u')) {
        size_t backslashes = 0;
        while (backslashes < at && view[at - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 != 0) continue;
        int64_t unit = HexUnit(view, at + 2);
        bool paired = IsSurrogate(unit, 0xD800) && at + 7 < view.size() && view[at + 6] == '\\' && view[at + 7] == 'u' &&
                      IsSurrogate(HexUnit(view, at + 8), 0xDC00);
        if (paired) {
            at += 6;
            continue;
        }
        if (IsSurrogate(unit, 0xD800) || IsSurrogate(unit, 0xDC00)) body.replace(at + 2, 4, "FFFD");
    }
}

json ParseMessage(std::string& body) {
    if (body.find('\0') != std::string::npos) return json(json::value_t::discarded);
    CutDeepValues(body);
    std::vector<LongString> strings;
    if (body.size() <= kLongStringBytes || !FindLongStrings(body, strings)) return json::parse(body, nullptr, false);
    std::string shortBody = ShortBody(body, strings);
    size_t longest = 0;
    for (size_t i = 1; i < strings.size(); ++i) {
        if (strings[i].End - strings[i].Start > strings[longest].End - strings[longest].Start) longest = i;
    }
    std::vector<std::string> texts(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i == longest) continue;
        texts[i].assign(body, strings[i].Start + 1, strings[i].End - strings[i].Start - 2);
        size_t size = DecodeInPlace(texts[i].data(), 0, texts[i].size());
        if (size == std::string::npos) return json(json::value_t::discarded);
        texts[i].resize(size);
    }
    // The longest last, in the body's own room: its bytes before it are
    // in the short body by now.
    const LongString& longString = strings[longest];
    size_t size = DecodeInPlace(body.data(), longString.Start + 1, longString.End - longString.Start - 2);
    if (size == std::string::npos) return json(json::value_t::discarded);
    body.resize(size);
    texts[longest] = std::move(body);
    size_t stringValues = 0, putBack = 0;
    auto putLongStringsBack = [&](int, json::parse_event_t event, json& parsed) {
        if (event != json::parse_event_t::value || !parsed.is_string()) return true;
        if (putBack < strings.size() && strings[putBack].ValueNo == stringValues) parsed = std::move(texts[putBack++]);
        ++stringValues;
        return true;
    };
    return json::parse(shortBody, putLongStringsBack, false);
}
