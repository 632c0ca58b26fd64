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

constexpr std::string_view kUsage = "Usage: defcheck [OPTION]... [FILE]...\n";
constexpr std::string_view kHelp =
    "Check PELODRIN.DEF and PELODRIN.CFG files the way def2cfg and cfg2def read them,\n"
    "and list every problem; nothing is written.\n"
    "\n"
    "With no FILE, check PELODRIN.DEF in the current directory. A FILE whose name\n"
    "ends in .CFG (in any letter case) is checked as a CFG file, any other as a DEF file.\n"
    "\n"
    "  -d, --def                  check every FILE as a DEF file\n"
    "  -c, --cfg                  check every FILE as a CFG file\n"
    "  -W, --warnings-as-errors   exit with status 1 on warnings too\n"
    "      --lsp                  run as a language server on standard input and\n"
    "                               output (--stdio is accepted and ignored)\n"
    "      --help                 display this help and exit\n"
    "      --version              output version information and exit\n"
    "\n"
    "Diagnostics go to standard output as FILE:LINE:COLUMN: error|warning|note: TEXT;\n"
    "for a CFG file LINE is the entry number and COLUMN the byte offset in the file.\n"
    "\n"
    "Exit status: 0 if no errors were found, 1 if there were errors,\n"
    "2 if a file could not be read or the command line was wrong.\n";
constexpr std::string_view kVersion =
    "defcheck (pelodrin-tools) 1.0.0\n"
    "Copyright (c) the pelodrin-tools authors. License: MIT.\n";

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

[[noreturn]] void UsageError(std::string_view what, std::string_view option) {
    Complain(what, option, "'");
    constexpr std::string_view kTryHelp = "Try 'defcheck --help' for more information.\n";
    OsWriteAll(OsStandardError(), kTryHelp.data(), kTryHelp.size());
    OsExit(kStatusTrouble);
}

[[noreturn]] void Tell(std::string_view text) {
    WriteOrQuit(OsStandardOutput(), text);
    OsExit(kStatusClean);
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    int at = 1;
    for (; at < argc; ++at) {
        std::string_view arg = argv[at];
        if (arg == "--") {
            ++at;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        if (arg == "--help") {
            WriteOrQuit(OsStandardOutput(), kUsage);
            Tell(kHelp);
        }
        if (arg == "--version") Tell(kVersion);
        if (arg == "--def") options.Kind = FileKind::Def;
        else if (arg == "--cfg") options.Kind = FileKind::Cfg;
        else if (arg == "--warnings-as-errors") options.WarningsAsErrors = true;
        else if (arg == "--lsp") options.LanguageServer = true;
        else if (arg == "--stdio") continue;
        else if (arg[1] == '-') UsageError("unrecognized option '", arg);
        else {
            for (char letter : arg.substr(1)) {
                if (letter == 'd') options.Kind = FileKind::Def;
                else if (letter == 'c') options.Kind = FileKind::Cfg;
                else if (letter == 'W') options.WarningsAsErrors = true;
                else UsageError("invalid option -- '", {&letter, 1});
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

// Checks one file into the tally; false when it cannot be opened.
bool CheckFile(const char* name, FileKind kind, Tally& tally) {
    CurrentName = name;
    OsResult opened = OsOpenInput(name, false);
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
    Options options = ReadOptions(argc, argv);
    if (options.LanguageServer) OsExit(RunLanguageServer());
    SetIoFailureReport(ReportReadFailure);
    MessageStyle style;
    style.ShowSjisAsUtf8 = OsStartTextDisplay();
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
        errors = errors || tally.Errors > 0 || (options.WarningsAsErrors && tally.Warnings > 0);
    }
    FlushReports();
    OsExit(!allRead ? kStatusTrouble : errors ? kStatusFindings : kStatusClean);
}
