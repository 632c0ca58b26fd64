#include "value_hints.h"

#include "def_format.h"

namespace {

ValueHint Hint(Message what) {
    ValueHint hint;
    hint.What = what;
    return hint;
}

// A hint whose fix replaces the whole value by the bytes shown.
ValueHint Rewrite(Message what, std::string_view value, std::string_view fixed) {
    ValueHint hint = Hint(what);
    hint.Other.Assign(fixed);
    hint.HasFix = true;
    hint.FixTo = value.size();
    hint.FixBytes.Assign(fixed);
    return hint;
}

size_t LeadingBlanks(std::string_view value) {
    size_t first = value.find_first_not_of(" \t");
    return first == std::string_view::npos ? value.size() : first;
}

ValueHint RemoveLeadingBlanks(Message what, std::string_view value) {
    ValueHint hint = Hint(what);
    hint.HasFix = true;
    hint.FixTo = LeadingBlanks(value);
    return hint;
}

bool HasLetterO(std::string_view value) {
    return value.find_first_of("Oo") != std::string_view::npos;
}

// Spaces, a sign or not, then digits alone: an integer but for its size.
bool OnlyDigits(std::string_view value) {
    size_t at = value.find_first_not_of(' ');
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
    bool hex = at < value.size() && value[at] == '$';
    at += hex;
    return at < value.size() && value.find_first_not_of(hex ? "0123456789ABCDEFabcdef" : "0123456789", at) == std::string_view::npos;
}

// Full-width characters, as an input method types them.

constexpr std::string_view kWideSpace = "\x81\x40";
constexpr std::string_view kWideSemicolon = "\x81\x47";

// The bytes of the Shift-JIS character that starts at at.
std::string_view CharacterAt(std::string_view value, size_t at) {
    return value.substr(at, SjisCharacterAt(value, at).Size);
}

bool IsBlank(std::string_view character) {
    return character == " " || character == "\t" || character == kWideSpace;
}

// Where a value's blanks (spaces, tabs, full-width spaces) end and start
// again, found character by character: a second byte may look like any
// ASCII byte from 40 on.
struct BlankEnds {
    size_t CoreFrom = 0;  // the first character that is no blank
    size_t CoreTo = 0;    // the end of the last one
    // The full-width spaces before the core: the first and the end of the last.
    size_t FirstLeadingWide = kNoPlace;
    size_t LeadingWideEnd = 0;
    size_t FirstTrailingWide = kNoPlace;
};

BlankEnds FindBlankEnds(std::string_view value) {
    BlankEnds ends;
    bool leading = true;
    for (size_t at = 0; at < value.size(); at += CharacterAt(value, at).size()) {
        std::string_view character = CharacterAt(value, at);
        if (!IsBlank(character)) {
            if (leading) ends.CoreFrom = at;
            leading = false;
            ends.CoreTo = at + character.size();
            ends.FirstTrailingWide = kNoPlace;
        } else if (character == kWideSpace && leading) {
            if (ends.FirstLeadingWide == kNoPlace) ends.FirstLeadingWide = at;
            ends.LeadingWideEnd = at + character.size();
        } else if (character == kWideSpace && ends.FirstTrailingWide == kNoPlace) {
            ends.FirstTrailingWide = at;
        }
    }
    if (leading) ends.CoreFrom = ends.CoreTo = value.size();
    return ends;
}

size_t FindCharacter(std::string_view value, std::string_view wanted) {
    for (size_t at = 0; at < value.size(); at += CharacterAt(value, at).size()) {
        if (CharacterAt(value, at) == wanted) return at;
    }
    return kNoPlace;
}

// The ASCII character a full-width one stands for, or 0. Each dash an input
// method gives for the minus key is a minus here.
char NarrowOf(std::string_view character) {
    if (character.size() != 2) return 0;
    auto lead = static_cast<unsigned char>(character[0]);
    auto trail = static_cast<unsigned char>(character[1]);
    if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) return static_cast<char>('0' + (trail - 0x4F));
    if (lead == 0x82 && trail >= 0x60 && trail <= 0x79) return static_cast<char>('A' + (trail - 0x60));
    if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A) return static_cast<char>('a' + (trail - 0x81));
    if (lead != 0x81) return 0;
    switch (trail) {
    case 0x40: return ' ';
    case 0x7B: return '+';
    case 0x5B: case 0x5D: case 0x7C: return '-';
    case 0x90: return '$';
    default: return 0;
    }
}

// The value with its full-width characters made ASCII, in out (value.size()
// bytes): full-width spaces before and after it dropped, those inside it
// made spaces. Empty when there was nothing to make ASCII but spaces.
std::string_view Narrowed(std::string_view value, char* out) {
    size_t length = 0;
    bool narrowed = false;
    bool started = false;
    for (size_t at = 0; at < value.size(); at += CharacterAt(value, at).size()) {
        std::string_view character = CharacterAt(value, at);
        char narrow = NarrowOf(character);
        narrowed |= narrow != 0 && narrow != ' ';
        started |= !IsBlank(character);
        if (narrow == ' ' && !started) continue;
        if (narrow != 0) out[length++] = narrow;
        else for (char byte : character) out[length++] = byte;
    }
    if (!narrowed) return {};
    return {out, TrimmedLength(out, length)};
}

// The part before a full-width semicolon, less the blanks that end it, when
// def2cfg would take it for the value once the semicolon were ASCII. The
// fix also drops full-width spaces before the semicolon, which def2cfg
// would keep.
bool WideSemicolonHint(Message what, std::string_view value, bool (*accepts)(std::string_view), ValueHint& hint) {
    size_t semicolon = FindCharacter(value, kWideSemicolon);
    if (semicolon == kNoPlace) return false;
    std::string_view before = value.substr(0, semicolon);
    BlankEnds ends = FindBlankEnds(before);
    if (!accepts(before.substr(0, ends.CoreTo))) return false;
    hint = Hint(what);
    hint.Other.Assign(before.substr(0, ends.CoreTo));
    hint.HasFix = true;
    hint.FixFrom = ends.FirstTrailingWide == kNoPlace ? semicolon : ends.FirstTrailingWide;
    hint.FixTo = semicolon + kWideSemicolon.size();
    char bytes[kMaxLineBytes];
    size_t length = 0;
    for (size_t at = hint.FixFrom; at < semicolon; ++at) {
        if (before[at] == ' ' || before[at] == '\t') bytes[length++] = before[at];
    }
    bytes[length++] = ';';
    hint.FixBytes.Assign({bytes, length});
    return true;
}

// A fix that removes bytes [from, to) of the value, showing what is left.
ValueHint Removal(Message what, std::string_view value, size_t from, size_t to) {
    char kept[kMaxLineBytes];
    value.copy(kept, from);
    value.copy(kept + from, value.size() - to, to);
    ValueHint hint = Hint(what);
    hint.Other.Assign({kept, value.size() - (to - from)});
    hint.HasFix = true;
    hint.FixFrom = from;
    hint.FixTo = to;
    return hint;
}

// Full-width spaces before or after an integer: def2cfg skips only the ASCII
// spaces before it and drops only the ASCII blanks after it.
bool WideSpaceIntegerHint(std::string_view value, ValueHint& hint) {
    BlankEnds ends = FindBlankEnds(value);
    bool leading = ends.FirstLeadingWide != kNoPlace;
    bool trailing = ends.FirstTrailingWide != kNoPlace;
    if (!leading && !trailing) return false;
    char kept[kMaxLineBytes];
    size_t length = 0;
    for (size_t at = 0; at < ends.CoreFrom; ++at) {
        if (value[at] == ' ' || value[at] == '\t') kept[length++] = value[at];
    }
    std::string_view core = value.substr(ends.CoreFrom, ends.CoreTo - ends.CoreFrom);
    core.copy(kept + length, core.size());
    if (!AcceptsInteger({kept, length + core.size()})) return false;
    if (leading && trailing) hint = Hint(Message::FullWidthSpace);
    else if (leading) hint = Removal(Message::FullWidthSpace, value, ends.FirstLeadingWide, ends.LeadingWideEnd);
    else hint = Removal(Message::FullWidthSpace, value, ends.CoreTo, value.size());
    return true;
}

// A flag may have no blanks around it at all.
bool WideSpaceFlagHint(std::string_view value, ValueHint& hint) {
    BlankEnds ends = FindBlankEnds(value);
    bool leading = ends.CoreFrom > 0;
    bool trailing = ends.CoreTo < value.size();
    if (ends.FirstLeadingWide == kNoPlace && ends.FirstTrailingWide == kNoPlace) return false;
    if (!AcceptsFlag(value.substr(ends.CoreFrom, ends.CoreTo - ends.CoreFrom))) return false;
    if (leading && trailing) hint = Hint(Message::FullWidthSpaceFlag);
    else if (leading) hint = Removal(Message::FullWidthSpaceFlag, value, 0, ends.CoreFrom);
    else hint = Removal(Message::FullWidthSpaceFlag, value, ends.CoreTo, value.size());
    return true;
}

// "0x1F" for "$1F", after spaces and a sign.
bool CHexPrefixHint(std::string_view value, ValueHint& hint) {
    size_t at = value.find_first_not_of(' ');
    if (at == kNoPlace) return false;
    if (value[at] == '+' || value[at] == '-') ++at;
    if (value.substr(at, 2) != "0x" && value.substr(at, 2) != "0X") return false;
    char fixed[kMaxLineBytes];
    value.copy(fixed, at);
    fixed[at] = '$';
    value.substr(at + 2).copy(fixed + at + 1, value.size() - at - 2);
    std::string_view hex(fixed, value.size() - 1);
    if (!AcceptsInteger(hex)) return false;
    hint = Hint(Message::CHexPrefix);
    hint.Other.Assign(hex);
    hint.HasFix = true;
    hint.FixFrom = at;
    hint.FixTo = at + 2;
    hint.FixBytes.Assign("$");
    return true;
}

bool WideDigitsHint(std::string_view value, ValueHint& hint) {
    char narrow[kMaxLineBytes];
    std::string_view narrowed = Narrowed(value, narrow);
    if (narrowed.empty() || !AcceptsInteger(narrowed)) return false;
    hint = Rewrite(Message::FullWidthDigits, value, narrowed);
    return true;
}

bool LetterOHint(std::string_view value, ValueHint& hint) {
    if (!HasLetterO(value)) return false;
    char fixed[kMaxLineBytes];
    for (size_t at = 0; at < value.size(); ++at) fixed[at] = value[at] == 'O' || value[at] == 'o' ? '0' : value[at];
    if (!AcceptsInteger({fixed, value.size()})) return false;
    hint = Rewrite(Message::LetterOForZero, value, {fixed, value.size()});
    return true;
}

bool WideFlagHint(std::string_view value, ValueHint& hint) {
    char narrow[kMaxLineBytes];
    std::string_view narrowed = Narrowed(value, narrow);
    narrowed.remove_prefix(LeadingBlanks(narrowed));
    bool flag;
    if (!ParseFlag(narrowed, flag)) return false;
    hint = Rewrite(Message::FullWidthFlag, value, flag ? "TRUE" : "FALSE");
    return true;
}

// The value as it was meant when typed in full-width mode, into out (room
// for value.size() bytes): full-width digits, letters, signs and "$" made
// ASCII, full-width spaces before it dropped and those after it made two
// spaces each, so that a comment keeps its column, and the first
// full-width semicolon made ";"; the comment after it stays as it is.
// kinds tells what was made ASCII: in an integer, hexadecimal letters are
// its digits; in a flag, letters are letters.
size_t NarrowedInput(std::string_view value, bool integer, char* out, int64_t& kinds) {
    size_t length = 0;
    int spaces = 0;
    bool started = false;
    kinds = 0;
    for (size_t at = 0; at < value.size(); at += CharacterAt(value, at).size()) {
        std::string_view character = CharacterAt(value, at);
        if (character == kWideSemicolon) {
            kinds |= kWideSemicolonKind;
            out[length++] = ';';
            std::string_view comment = value.substr(at + character.size());
            comment.copy(out + length, comment.size());
            length += comment.size();
            break;
        }
        char narrow = NarrowOf(character);
        if (narrow == ' ') {
            kinds |= ++spaces > 1 ? kWideSpaceKind | kWideSpaces : int64_t{kWideSpaceKind};
            if (started) {
                out[length++] = ' ';
                out[length++] = ' ';
            }
            continue;
        }
        if (narrow != 0) {
            kinds |= integer ? kWideDigits : kWideLetters;
            out[length++] = narrow;
        } else {
            character.copy(out + length, character.size());
            length += character.size();
        }
        started |= !IsBlank(character);
    }
    if (!(kinds & kWideSemicolonKind)) length = TrimmedLength(out, length);
    return length;
}

// One finding for a value typed in full-width mode with more than one kind
// of full-width character, and one fix that mends them all.
bool WideInputHint(Message what, std::string_view value, bool integer, ValueHint& hint) {
    char narrow[kMaxLineBytes];
    int64_t kinds;
    std::string_view narrowed(narrow, NarrowedInput(value, integer, narrow, kinds));
    int named = !!(kinds & kWideDigits) + !!(kinds & kWideLetters) + !!(kinds & kWideSpaceKind) + !!(kinds & kWideSemicolonKind);
    std::string_view read = ValueOfLine(narrowed);
    if (named < 2 || !(integer ? AcceptsInteger(read) : AcceptsFlag(read))) return false;
    hint = Rewrite(what, value, narrowed);
    hint.WideKinds = kinds;
    return true;
}

// A value typed in full-width mode whose zeros are the letter O, full-width
// or not ("３Ｏ", "3Ｏ", "３O", "１Ｏ０"): one finding for both slips and
// one fix that mends them all. The comment after a full-width semicolon
// keeps its letters.
bool WideLetterOHint(std::string_view value, ValueHint& hint) {
    char mended[kMaxLineBytes];
    int64_t kinds;
    size_t length = NarrowedInput(value, true, mended, kinds);
    size_t letters = 0;
    for (size_t at = 0; at < length && mended[at] != ';'; ++at) {
        if (mended[at] != 'O' && mended[at] != 'o') continue;
        mended[at] = '0';
        ++letters;
    }
    std::string_view narrowed(mended, length);
    if (kinds == 0 || letters == 0 || !AcceptsInteger(ValueOfLine(narrowed))) return false;
    hint = Rewrite(Message::FullWidthInputLetterO, value, narrowed);
    return true;
}

// "50 # key": a "#" after the value, meant to start its comment.
bool HashAfterValueHint(Message what, std::string_view value, bool (*accepts)(std::string_view), ValueHint& hint) {
    size_t hash = value.find('#');
    if (hash == kNoPlace || hash == 0 || (value[hash - 1] != ' ' && value[hash - 1] != '\t')) return false;
    if (!accepts(value.substr(0, TrimmedLength(value.data(), hash)))) return false;
    hint = Hint(what);
    hint.HasFix = true;
    hint.FixFrom = hash;
    hint.FixTo = hash + 1;
    hint.FixBytes.Assign(";");
    return true;
}

bool StartsWithHash(std::string_view value) {
    size_t from = FindBlankEnds(value).CoreFrom;
    return from < value.size() && value[from] == '#';
}

}  // namespace

bool AcceptsInteger(std::string_view value) {
    int16_t number;
    return ParseInteger(value, number);
}

bool AcceptsFlag(std::string_view value) {
    bool flag;
    return ParseFlag(value, flag);
}

ValueHint HintForInteger(std::string_view value) {
    bool flag;
    ValueHint hint;
    if (StartsWithHash(value)) return Hint(Message::HashComment);
    if (HashAfterValueHint(Message::HashComment, value, AcceptsInteger, hint)) return hint;
    if (value[0] == '\t') return RemoveLeadingBlanks(Message::TabBeforeInteger, value);
    if (WideInputHint(Message::FullWidthInput, value, true, hint) || WideLetterOHint(value, hint)) return hint;
    if (WideSemicolonHint(Message::FullWidthSemicolon, value, AcceptsInteger, hint)) return hint;
    if (WideDigitsHint(value, hint) || WideSpaceIntegerHint(value, hint) || CHexPrefixHint(value, hint)) return hint;
    if (LetterOHint(value, hint)) return hint;
    if (ParseFlag(value, flag)) return Hint(Message::FlagForInteger);
    if (OnlyDigits(value)) return Hint(value.find('$') != std::string_view::npos ? Message::HexTooLong : Message::DecimalTooLarge);
    return Hint(Message::MalformedInteger);
}

ValueHint HintForFlag(std::string_view value) {
    bool flag;
    ValueHint hint;
    if (StartsWithHash(value)) return Hint(Message::HashCommentFlag);
    size_t blanks = LeadingBlanks(value);
    if (blanks > 0 && blanks < value.size() && ParseFlag(value.substr(blanks), flag)) {
        return RemoveLeadingBlanks(Message::BlankBeforeFlag, value);
    }
    if (HashAfterValueHint(Message::HashCommentFlag, value, AcceptsFlag, hint)) return hint;
    if (WideInputHint(Message::FullWidthInputFlag, value, false, hint)) return hint;
    if (WideSemicolonHint(Message::FullWidthSemicolonFlag, value, AcceptsFlag, hint)) return hint;
    if (WideFlagHint(value, hint) || WideSpaceFlagHint(value, hint)) return hint;
    int16_t number;
    if (ParseInteger(value, number) && value != "0" && value != "1") return Hint(Message::IntegerForFlag);
    return Hint(Message::MalformedFlag);
}

Message FixedOf(Message hint) {
    switch (hint) {
    case Message::TabBeforeInteger: return Message::TabBeforeIntegerFixed;
    case Message::LetterOForZero: return Message::LetterOForZeroFixed;
    case Message::BlankBeforeFlag: return Message::BlankBeforeFlagFixed;
    case Message::FullWidthDigits: return Message::FullWidthDigitsFixed;
    case Message::FullWidthSemicolon: return Message::FullWidthSemicolonFixed;
    case Message::FullWidthSemicolonFlag: return Message::FullWidthSemicolonFlagFixed;
    case Message::FullWidthSpace: return Message::FullWidthSpaceFixed;
    case Message::FullWidthSpaceFlag: return Message::FullWidthSpaceFlagFixed;
    case Message::CHexPrefix: return Message::CHexPrefixFixed;
    case Message::HashComment: return Message::HashCommentFixed;
    case Message::HashCommentFlag: return Message::HashCommentFlagFixed;
    case Message::FullWidthFlag: return Message::FullWidthFlagFixed;
    case Message::FullWidthInput: return Message::FullWidthInputFixed;
    case Message::FullWidthInputFlag: return Message::FullWidthInputFlagFixed;
    case Message::FullWidthInputLetterO: return Message::FullWidthInputLetterOFixed;
    default: return hint;
    }
}

size_t WideSemicolonAfterBlank(std::string_view text) {
    // Nearly every text holds no such byte pair: only the others are walked.
    if (text.find(kWideSemicolon) == kNoPlace) return kNoPlace;
    bool blank = false;
    for (size_t at = 0; at < text.size(); at += CharacterAt(text, at).size()) {
        std::string_view character = CharacterAt(text, at);
        if (blank && character == kWideSemicolon) return at;
        blank = IsBlank(character);
    }
    return kNoPlace;
}

std::string_view CharactersToCheck(std::string_view text, size_t ascii) {
    if (size_t mark = ByteOrderMarkSize(text)) return text.substr(mark);
    return text.substr(ascii);
}

bool QuietTextPlain(std::string_view text, size_t ascii) {
    std::string_view rest = CharactersToCheck(text, ascii);
    return !LooksLikeUtf8(rest) && FirstBrokenSjis(rest) == kNoPlace && WideSemicolonAfterBlank(text) == kNoPlace;
}

bool QuietText(std::string_view text, size_t ascii) {
    if (ascii == text.size()) return true;
    // Only a text whose first byte past ASCII may start a UTF-8 character
    // (a byte-order mark among them) can look like UTF-8: rare enough to
    // go the plain way. Any other such byte is no UTF-8 there.
    unsigned char first = static_cast<unsigned char>(text[ascii]);
    if (IsUtf8LeadByte(first)) return QuietTextPlain(text, ascii);
    // The walk of FirstBrokenSjis; a full-width semicolon, rare in a text,
    // sends it the plain way to find what comes before it.
    for (size_t at = ascii; at < text.size(); ++at) {
        if (!(SjisClass(text[at]) & kSjisLeadBit)) continue;
        if (at + 1 == text.size() || !(SjisClass(text[at + 1]) & kSjisSecondBit)) return false;
        if (text[at] == kWideSemicolon[0] && text[at + 1] == kWideSemicolon[1]) return QuietTextPlain(text, ascii);
        ++at;
    }
    return true;
}
