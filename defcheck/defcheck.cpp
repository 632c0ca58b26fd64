// defcheck: reads PELODRIN.DEF or PELODRIN.CFG files by the rules the two
// converters read them with and lists every problem; with --fix it mends
// a DEF file in place, with --diff it shows what --fix would change.
#include "block_io.h"
#include "check_cfg.h"
#include "check_def.h"
#include "console.h"
#include "def_text.h"
#include "file_form.h"
#include "line_diff.h"
#include "lsp_server.h"
#include "mend.h"
#include "os.h"
#include "gnu_printer.h"
#include "tally.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kStatusClean = 0;
constexpr int kStatusFindings = 1;
constexpr int kStatusTrouble = 2;  // a file that cannot be read, a wrong command line, a broken output

constexpr Place kReadPlace{0x0003, 0x0012};
constexpr Place kEndTestPlace{0x0003, 0x0013};

constexpr std::string_view kVersion = "defcheck (pelodrin-tools) 1.0.0\n";

// Which form a file is read in: as its name says, or as --def or --cfg says.
enum class FormOption { ByName, Def, Cfg };
enum class FixMode { None, Fix, Diff };

struct Options {
    FormOption Kind = FormOption::ByName;
    FixMode Fixing = FixMode::None;
    bool WarningsAsErrors = false;
    bool LanguageServer = false;
    int FirstFile = 0;  // index in argv; argc when none is given
};

DefCheckRoom Room;  // the check's state and the one block every file is read in
GnuPrinter Printer;
std::string_view CurrentName;

void WriteOrQuit(OsFile file, std::string_view text) {
    if (OsWriteAll(file, text.data(), text.size()) != 0) OsExit(kStatusTrouble);
}

void ToStdout(const char* bytes, size_t size) {
    WriteOrQuit(OsStandardOutput(), {bytes, size});
}

void ToStderr(const char* bytes, size_t size) {
    OsWriteAll(OsStandardError(), bytes, size);
}

MessageStyle Style;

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
    FlushPrinter(Printer);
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
    WriteProgramText({PutText, &buffer}, what, option, {}, style);
    FlushText(buffer);
}

[[noreturn]] void UsageError(Message what, std::string_view option, const MessageStyle& style) {
    WriteText(OsStandardError(), what, option, style);
    WriteText(OsStandardError(), Message::UsageTryHelp, {}, style);
    OsExit(kStatusTrouble);
}

[[noreturn]] void ShowAndExit(Message what, const MessageStyle& style) {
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
        if (arg == "--help") ShowAndExit(Message::Help, style);
        if (arg == "--version") ShowAndExit(Message::Version, style);
        if (arg == "--def") options.Kind = FormOption::Def;
        else if (arg == "--cfg") options.Kind = FormOption::Cfg;
        else if (arg == "--warnings-as-errors") options.WarningsAsErrors = true;
        else if (arg == "--lang" && at + 1 == argc) UsageError(Message::UsageLangMissing, {}, style);
        else if (arg == "--lang") CheckLanguageName(argv[++at], style);
        else if (arg.starts_with("--lang=")) CheckLanguageName(arg.substr(7), style);
        else if (arg == "--lsp") options.LanguageServer = true;
        else if (arg == "--fix") options.Fixing = FixMode::Fix;
        else if (arg == "--diff") options.Fixing = FixMode::Diff;
        else if (arg == "--stdio") continue;
        else if (arg[1] == '-') UsageError(Message::UsageUnrecognized, arg, style);
        else {
            for (char letter : arg.substr(1)) {
                if (letter == 'd') options.Kind = FormOption::Def;
                else if (letter == 'c') options.Kind = FormOption::Cfg;
                else if (letter == 'W') options.WarningsAsErrors = true;
                else UsageError(Message::UsageInvalid, {&letter, 1}, style);
            }
        }
    }
    options.FirstFile = at;
    return options;
}

// What a check of one file counts as it prints.
struct FileRun {
    Tally Counts;
    uint64_t Mendable = 0;
    MendConverter Convert = nullptr;
};

void CountAndPrint(void* context, const Finding& finding) {
    FileRun& run = *static_cast<FileRun*>(context);
    Count(run.Counts, finding);
    run.Mendable += Mendable(finding, run.Convert);
    PrintFinding(Printer, finding);
}

MendConverter Converter() {
    static const bool kConversion = OsStartSjisConversion();
    return kConversion ? OsUtf8ToSjis : nullptr;
}

bool Failing(const Tally& tally, bool warningsAsErrors) {
    return tally.Errors > 0 || tally.Blocking > 0 || (warningsAsErrors && tally.Warnings > 0);
}

// "-" is standard input, as for other tools.
OsResult OpenToCheck(const char* name) {
    if (std::string_view(name) == "-") return {static_cast<int64_t>(OsStandardInput().Handle), 0};
    return OsOpenInput(name, false);
}

FileForm FormOf(const char* name, FormOption kind) {
    return kind == FormOption::Cfg || (kind == FormOption::ByName && FormOfName(name) == FileForm::Cfg) ? FileForm::Cfg : FileForm::Def;
}

// Checks one file into the tally; false when it cannot be opened.
bool CheckFile(const char* name, FormOption kind, Tally& tally) {
    CurrentName = name;
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        Complain(name, ": ", OsLastErrorText());
        return false;
    }
    OsFile file = OsFileOf(opened);
    StartFile(Printer, name, FormOf(name, kind));
    FileRun run;
    run.Convert = Converter();
    FindingSink sink{CountAndPrint, &run};
    if (FormOf(name, kind) == FileForm::Cfg) {
        BlockReader reader{file, Room.Block, sizeof Room.Block};
        run.Counts.Entries = CheckCfg(reader, kReadPlace, sink);
    } else {
        DefText text;
        text.Block = {file, Room.Block, sizeof Room.Block};
        text.ReadPlace = kReadPlace;
        text.EndTestPlace = kEndTestPlace;
        OsResult size = OsFileSize(file);
        run.Counts.Entries = CheckDef(Room.Check, text, size.Error ? -1 : size.Value, {sink}).Entries;
    }
    OsClose(file);
    PrintSummary(Printer, run.Counts, run.Mendable);
    tally = run.Counts;
    return true;
}

// Mending.

constexpr int kMaxBackups = 99;

// The whole file, in blocks; false (with the reason told) when it cannot be read.
bool ReadWhole(const char* name, std::string& bytes) {
    OsResult opened = OpenToCheck(name);
    if (opened.Error) {
        Complain(name, ": ", OsLastErrorText());
        return false;
    }
    OsFile file = OsFileOf(opened);
    bool standardInput = std::string_view(name) == "-";
    for (;;) {
        OsResult got = OsRead(file, Room.Block, sizeof Room.Block);
        if (got.Error) {
            Complain(name, ": ", OsLastErrorText());
            if (!standardInput) OsClose(file);
            return false;
        }
        if (got.Value == 0) break;
        bytes.append(Room.Block, static_cast<size_t>(got.Value));
    }
    if (!standardInput) OsClose(file);
    return true;
}

// The checks of the mended text, printed, with its summary.
Tally CheckMended(const std::string& text) {
    FileRun run;
    run.Convert = Converter();
    DefCheckOutput output;
    output.Findings = {CountAndPrint, &run};
    run.Counts.Entries = CheckDefBytes(Room, text, output).Entries;
    PrintSummary(Printer, run.Counts, run.Mendable);
    return run.Counts;
}

// The failure's words, kept before the clean-up asks the system again.
void ComplainAbout(const std::string& name, std::string& reason) {
    if (reason.empty()) reason = OsLastErrorText();
    FlushPrinter(Printer);
    Complain(name, ": ", reason);
}

// The mended bytes into a new file beside the old one, on the disk before
// it takes the old one's place; the old one is kept as the first free
// backup name. false, with the new file gone and the old one as it was,
// on any failure.
bool WriteInPlace(const std::string& name, const std::string& text, std::string& backup) {
    std::string temporary;
    OsResult created{0, kErrorFileExists};
    for (int attempt = 1; attempt <= kMaxBackups && created.Error == kErrorFileExists; ++attempt) {
        temporary = name + ".fix-tmp" + (attempt > 1 ? std::to_string(attempt) : "");
        created = OsCreateNew(temporary.c_str());
    }
    std::string reason;
    if (created.Error) {
        ComplainAbout(temporary, reason);
        return false;
    }
    OsFile file = OsFileOf(created);
    int error = OsWriteAll(file, text.data(), text.size());
    if (!error) error = OsFlushToDisk(file);
    if (error) reason = OsLastErrorText();
    int closed = OsClose(file);
    if (!error && closed) {
        error = closed;
        reason = OsLastErrorText();
    }
    std::string failed = temporary;
    if (!error) {
        error = kErrorFileExists;
        for (int number = 1; number <= kMaxBackups && error == kErrorFileExists; ++number) {
            backup = number == 1 ? name + ".bak" : name + "." + std::to_string(number) + ".bak";
            error = OsReplaceKeepingBackup(name.c_str(), temporary.c_str(), backup.c_str());
        }
        if (error) {
            reason = OsLastErrorText();
            failed = name;
        }
    }
    if (!error) return true;
    OsRemove(temporary.c_str());
    ComplainAbout(failed, reason);
    return false;
}

void PrintChanges(const MendResult& mended) {
    for (const Finding& change : mended.Changes) PrintChange(Printer, change);
}

void PrintRefusals(const MendResult& mended) {
    for (const Finding& refusal : mended.Refusals) PrintFinding(Printer, refusal);
    PrintText(Printer, Message::FixRefused);
}

int StatusOf(const Tally& tally, const Options& options) {
    return Failing(tally, options.WarningsAsErrors) ? kStatusFindings : kStatusClean;
}

// --fix -: the mended text on standard output, the rest on standard error.
int MendStream(const Options& options) {
    FlushPrinter(Printer);
    StartPrinter(Printer, ToStderr, Style);
    StartFile(Printer, "-", FileForm::Def);
    std::string original;
    if (!ReadWhole("-", original)) return kStatusTrouble;
    MendResult mended = MendDef(original, Converter());
    if (!mended.Refusals.empty()) {
        PrintRefusals(mended);
        FlushPrinter(Printer);
        StartPrinter(Printer, ToStdout, Style);
        return kStatusFindings;
    }
    PrintChanges(mended);
    Tally tally = CheckMended(mended.Text);
    FlushPrinter(Printer);
    WriteOrQuit(OsStandardOutput(), mended.Text);
    StartPrinter(Printer, ToStdout, Style);
    return StatusOf(tally, options);
}

// Mends one file, or shows what would change; the exit status is as a check
// of the mended text gives it.
int MendFile(const char* name, const Options& options) {
    CurrentName = name;
    StartFile(Printer, name, FormOf(name, options.Kind));
    if (FormOf(name, options.Kind) == FileForm::Cfg) {
        PrintText(Printer, Message::FixCfg);
        Tally tally;
        if (!CheckFile(name, options.Kind, tally)) return kStatusTrouble;
        return StatusOf(tally, options);
    }
    if (std::string_view(name) == "-" && options.Fixing == FixMode::Fix) return MendStream(options);
    std::string original;
    if (!ReadWhole(name, original)) return kStatusTrouble;
    MendResult mended = MendDef(original, Converter());
    if (!mended.Refusals.empty()) {
        PrintRefusals(mended);
        return kStatusFindings;
    }
    if (options.Fixing == FixMode::Diff) {
        std::string diff = UnifiedDiff(original, mended.Text, name);
        FlushPrinter(Printer);
        WriteOrQuit(OsStandardOutput(), diff);
        FileRun quiet;
        DefCheckOutput output;
        output.Findings = {[](void* context, const Finding& finding) { Count(*static_cast<Tally*>(context), finding); }, &quiet.Counts};
        CheckDefBytes(Room, mended.Text, output);
        return StatusOf(quiet.Counts, options);
    }
    if (mended.Changes.empty()) {
        PrintText(Printer, Message::FixNothing);
        return StatusOf(CheckMended(original), options);
    }
    std::string backup;
    if (!WriteInPlace(name, mended.Text, backup)) {
        PrintText(Printer, Message::FixUnchanged);
        return kStatusTrouble;
    }
    PrintChanges(mended);
    std::string first = std::string(name) + ".bak";
    if (backup != first) PrintText(Printer, Message::FixBackupKept, first);
    PrintText(Printer, Message::FixBackup, backup);
    return StatusOf(CheckMended(mended.Text), options);
}

}  // namespace

int main(int argc, char** argv) {
    OsStartup();
    MessageStyle style = StyleFor(LanguageAsked(argc, argv));
    Style = style;
    Options options = ReadOptions(argc, argv, style);
    if (options.LanguageServer) OsExit(RunLanguageServer(style.Lang));
    SetIoFailureReport(ReportReadFailure);
    StartPrinter(Printer, ToStdout, style);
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
    int worst = kStatusClean;
    for (int i = 0; i < files; ++i) {
        const char* name = options.FirstFile >= argc ? defName : argv[options.FirstFile + i];
        if (options.Fixing != FixMode::None) {
            int status = MendFile(name, options);
            worst = status > worst ? status : worst;
            continue;
        }
        Tally tally;
        if (!CheckFile(name, options.Kind, tally)) {
            allRead = false;
            continue;
        }
        errors = errors || Failing(tally, options.WarningsAsErrors);
    }
    FlushPrinter(Printer);
    if (options.Fixing != FixMode::None) OsExit(worst);
    OsExit(!allRead ? kStatusTrouble : errors ? kStatusFindings : kStatusClean);
}
