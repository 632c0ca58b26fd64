#include "language.h"

#include "os.h"
#include "report.h"

namespace {

bool ReadLanguage(std::string_view name, Language& lang) {
    if (name == "ja") lang = Language::Japanese;
    else if (name == "en") lang = Language::English;
    else return false;
    return true;
}

}  // namespace

Language LanguageAsked(int argc, char** argv) {
    Language lang = OsUserWantsJapanese() ? Language::Japanese : Language::English;
    for (int at = 1; at < argc; ++at) {
        std::string_view arg = argv[at];
        if (arg == "--" || arg.size() < 2 || arg[0] != '-') break;
        if (arg.starts_with("--lang=")) ReadLanguage(arg.substr(7), lang);
        else if (arg == "--lang" && at + 1 < argc) ReadLanguage(argv[++at], lang);
    }
    return lang;
}

// Japanese words and the file's texts go out in one character set:
// Shift-JIS where the terminal takes it, else UTF-8. English words are
// ASCII, and the texts follow the terminal.
MessageStyle StyleFor(Language lang) {
    OsTextDisplay display = OsStartTextDisplay();
    MessageStyle style;
    style.Lang = lang;
    bool japanese = lang == Language::Japanese;
    style.WordsAsSjis = japanese && display.Codeset == OsCodeset::ShiftJis && display.Utf8ToSjis;
    bool utf8 = display.Codeset == OsCodeset::Utf8 || (japanese && display.Codeset == OsCodeset::Other);
    style.ShowSjisAsUtf8 = utf8 && display.SjisToUtf8;
    return style;
}

MessageStyle MachineStyleFor(Language lang) {
    OsTextDisplay display = OsStartTextDisplay();
    MessageStyle style;
    style.Lang = lang;
    style.ShowSjisAsUtf8 = display.SjisToUtf8;
    return style;
}

// --lang was taken by LanguageAsked already; here its name is only checked.
void CheckLanguageName(std::string_view name, const MessageStyle& style) {
    Language lang;
    if (!ReadLanguage(name, lang)) UsageError(Message::UsageLangInvalid, name, style);
}
