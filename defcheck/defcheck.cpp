// defcheck: reads PELODRIN.DEF or PELODRIN.CFG files by the rules the two
// converters read them with, writes nothing, and lists every problem.
#include "block_io.h"
#include "check_cfg.h"
#include "check_def.h"
#include "console.h"
#include "def_text.h"
#include "lsp_server.h"
#include "os.h"
#include "report.h"
#include "tally.h"

#include <cstring>
#include <string_view>

namespace {

constexpr int kStatusClean = 0;
constexpr int kStatusFindings = 1;
constexpr int kStatusTrouble = 2;  // a file that cannot be read, a wrong command line, a broken output

constexpr Place kReadPlace{0x0003, 0x0012};
constexpr Place kEndTestPlace{0x0003, 0x0013};

constexpr std::string_view kVersion = "defcheck (pelodrin-tools) 1.0.0\n";

enum class FileKind { ByName, Def, Cfg };

struct Options {
    FileKind Kind = FileKind::ByName;
    bool WarningsAsErrors = false;
    bool LanguageServer = false;
    int FirstFile = 0;  // index in argv; argc when none is given
};

char Block[kBlockSize];
std::string_view CurrentName;

void WriteOrQuit(OsFile file, std::string_view text) {
    if (OsWriteAll(file, text.data(), text.size()) != 0) OsExit(kStatusTrouble);
}

void ToStdout(const char* bytes, size_t size) {
    WriteOrQuit(OsStandardOutput(), {bytes, size});
}

// "defcheck: " and the pieces, on standard error.
void Complain(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    OsFile err = OsStandardError();
    OsWriteAll(err, "defcheck: ", 10);
    OsWriteAll(err, a.data(), a.size());
    OsWriteAll(err, b.data(), b.size());
    OsWriteAll(err, c.data(), c.size());
    OsWriteAll(err, "\n", 1);
}

[[noreturn]] void ReportReadFailure(int, Place) {
    FlushReports();
    Complain(CurrentName, ": ", OsLastErrorText());
    OsExit(kStatusTrouble);
}

// The program's own texts go out whole, through a buffer of their own.
struct TextBuffer {
    OsFile File;
    size_t Used;
    char Bytes[4096];
};

void FlushText(TextBuffer& buffer) {
    WriteOrQuit(buffer.File, {buffer.Bytes, buffer.Used});
    buffer.Used = 0;
}

void PutText(void* context, std::string_view bytes) {
    TextBuffer& buffer = *static_cast<TextBuffer*>(context);
    while (!bytes.empty()) {
        if (buffer.Used == sizeof buffer.Bytes) FlushText(buffer);
        size_t size = bytes.copy(buffer.Bytes + buffer.Used, sizeof buffer.Bytes - buffer.Used);
        buffer.Used += size;
        bytes.remove_prefix(size);
    }
}

void WriteText(OsFile file, Message what, std::string_view option, const MessageStyle& style) {
    TextBuffer buffer{file, 0, {}};
    WriteProgramText({PutText, &buffer}, what, option, nullptr, style);
    FlushText(buffer);
}

[[noreturn]] void UsageError(Message what, std::string_view option, const MessageStyle& style) {
    WriteText(OsStandardError(), what, option, style);
    WriteText(OsStandardError(), Message::UsageTryHelp, {}, style);
    OsExit(kStatusTrouble);
}

[[noreturn]] void Tell(Message what, const MessageStyle& style) {
    if (what == Message::Version) WriteOrQuit(OsStandardOutput(), kVersion);
    WriteText(OsStandardOutput(), what, {}, style);
    OsExit(kStatusClean);
}

bool ReadLanguage(std::string_view name, Language& lang) {
    if (name == "ja") lang = Language::Japanese;
    else if (name == "en") lang = Language::English;
    else return false;
    return true;
}

// The language --lang asks for, else the user's settings: read before the
// other options, so that the whole command line is answered in it.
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

// --lang was taken by LanguageAsked already; here its name is only checked.
void CheckLanguageName(std::string_view name, const MessageStyle& style) {
    Language lang;
    if (!ReadLanguage(name, lang)) UsageError(Message::UsageLangInvalid, name, style);
}

Options ReadOptions(int argc, char** argv, const MessageStyle& style) {
    Options options;
    int at = 1;
    for (; at < argc; ++at) {
        std::string_view arg = argv[at];
        if (arg == "--") {
            ++at;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        if (arg == "--help") Tell(Message::Help, style);
        if (arg == "--version") Tell(Message::Version, style);
        if (arg == "--def") options.Kind = FileKind::Def;
        else if (arg == "--cfg") options.Kind = FileKind::Cfg;
        else if (arg == "--warnings-as-errors") options.WarningsAsErrors = true;
        else if (arg == "--lang" && at + 1 == argc) UsageError(Message::UsageLangMissing, {}, style);
        else if (arg == "--lang") CheckLanguageName(argv[++at], style);
        else if (arg.starts_with("--lang=")) CheckLanguageName(arg.substr(7), style);
        else if (arg == "--lsp") options.LanguageServer = true;
        else if (arg == "--stdio") continue;
        else if (arg[1] == '-') UsageError(Message::UsageUnrecognized, arg, style);
        else {
            for (char letter : arg.substr(1)) {
                if (letter == 'd') options.Kind = FileKind::Def;
                else if (letter == 'c') options.Kind = FileKind::Cfg;
                else if (letter == 'W') options.WarningsAsErrors = true;
                else UsageError(Message::UsageInvalid, {&letter, 1}, style);
            }
        }
    }
    options.FirstFile = at;
    return options;
}

bool NamesCfg(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view suffix = name.substr(name.size() - 4);
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'c' && (suffix[2] | 0x20) == 'f' && (suffix[3] | 0x20) == 'g';
}

void CountAndPrint(void* context, const Finding& finding) {
    Count(*static_cast<Tally*>(context), finding);
    PrintFinding(finding);
}

// "-" is standard input, as for other tools.
OsResult OpenToCheck(const char* name) {
    if (std::string_view(name) == "-") return {static_cast<int64_t>(OsStandardInput().Handle), 0};
    return OsOpenInput(name, false);
}

// Checks one file into the tally; false when it cannot be opened.
bool CheckFile(const char* name, FileKind kind, Tally& tally) {
    CurrentName = name;
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        Complain(name, ": ", OsLastErrorText());
        return false;
    }
    OsFile file = OsFileOf(opened);
    StartFile(name);
    tally = {};
    FindingSink sink{CountAndPrint, &tally};
    bool cfg = kind == FileKind::Cfg || (kind == FileKind::ByName && NamesCfg(name));
    if (cfg) {
        BlockReader reader{file, Block, sizeof Block};
        tally.Entries = CheckCfg(reader, kReadPlace, sink);
    } else {
        DefText text;
        text.Block = {file, Block, sizeof Block};
        text.ReadPlace = kReadPlace;
        text.EndTestPlace = kEndTestPlace;
        OsResult size = OsFileSize(file);
        tally.Entries = CheckDef(text, size.Error ? -1 : size.Value, {sink}).Entries;
    }
    OsClose(file);
    PrintSummary(tally);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    OsStartup();
    MessageStyle style = StyleFor(LanguageAsked(argc, argv));
    Options options = ReadOptions(argc, argv, style);
    if (options.LanguageServer) OsExit(RunLanguageServer(style.Lang));
    SetIoFailureReport(ReportReadFailure);
    StartReports(ToStdout, style);
    bool allRead = true, errors = false;
    char defName[kDefName.size() + 1];
    if (options.FirstFile >= argc) {
        kDefName.copy(defName, kDefName.size());
        defName[kDefName.size()] = '\0';
        char resolved[sizeof defName];
        OsResolveName(defName, resolved);
        memcpy(defName, resolved, sizeof defName);
    }
    int files = options.FirstFile >= argc ? 1 : argc - options.FirstFile;
    for (int i = 0; i < files; ++i) {
        const char* name = options.FirstFile >= argc ? defName : argv[options.FirstFile + i];
        Tally tally;
        if (!CheckFile(name, options.Kind, tally)) {
            allRead = false;
            continue;
        }
        errors = errors || tally.Errors > 0 || tally.Blocking > 0 || (options.WarningsAsErrors && tally.Warnings > 0);
    }
    FlushReports();
    OsExit(!allRead ? kStatusTrouble : errors ? kStatusFindings : kStatusClean);
}
