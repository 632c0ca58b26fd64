/*
 * Names the likely slip in a value that failed to parse, by trying guesses in a fixed order and
 * returning the first that fits, with a general "malformed" message last. Guesses are tested by
 * running the real parsers on a mended copy or on the other type. Fix ranges count from the
 * value's first byte, not the line's.
 */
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

// FixBytes stays empty, so the fix deletes the range: "\t 12" gives [0, 2) and leaves "12".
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
    // For an empty or all-blank value this is npos, which fails each bounds check below and gives
    // false.
    size_t at = value.find_first_not_of(' ');
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
    bool hex = at < value.size() && value[at] == '$';
    at += hex;
    return at < value.size() && value.find_first_not_of(hex ? "0123456789ABCDEFabcdef" : "0123456789", at) == std::string_view::npos;
}

}  // namespace

// The value must hold at least one byte, since the first is read at once, and at most
// kMaxLineBytes, the size of the copy.
ValueHint HintForInteger(std::string_view value) {
    int16_t number;
    bool flag;
    if (value[0] == '\t') return RemoveLeadingBlanks(Message::TabBeforeInteger, value);
    if (HasLetterO(value)) {
        char fixed[kMaxLineBytes];
        for (size_t at = 0; at < value.size(); ++at) fixed[at] = value[at] == 'O' || value[at] == 'o' ? '0' : value[at];
        // Offered only if the result parses: "1O" becomes "10", while "FOO" becomes "F00" and
        // falls through to the later guesses.
        if (ParseInteger({fixed, value.size()}, number)) return Rewrite(Message::LetterOForZero, value, {fixed, value.size()});
    }
    if (ParseFlag(value, flag)) return Hint(Message::FlagForInteger);
    // Digits alone that still failed are out of range, such as "$100000000" or "2147483648".
    if (OnlyDigits(value)) return Hint(value.find('$') != std::string_view::npos ? Message::HexTooLong : Message::DecimalTooLarge);
    return Hint(Message::MalformedInteger);
}

ValueHint HintForFlag(std::string_view value) {
    bool flag;
    size_t blanks = LeadingBlanks(value);
    if (blanks > 0 && blanks < value.size() && ParseFlag(value.substr(blanks), flag)) {
        return RemoveLeadingBlanks(Message::BlankBeforeFlag, value);
    }
    int16_t number;
    // Compares the text, not the number: "0" and "1" get the general message, but "+1" counts as
    // an integer.
    if (ParseInteger(value, number) && value != "0" && value != "1") return Hint(Message::IntegerForFlag);
    return Hint(Message::MalformedFlag);
}
