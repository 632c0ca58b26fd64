/*
 * Reads the command line from left to right into Options, then rejects combinations that do not go
 * together. Reading stops at the first argument that is no option, and FirstFile marks where the
 * file names begin. FormOf later combines the chosen form with a file's name.
 */
#include "options.h"

#include "file_form.h"
#include "language.h"
#include "report.h"

#include <string_view>

namespace {

void ReadFormat(std::string_view name, Options& options, const MessageStyle& style) {
    if (!FindOutputFormat(name, options.Format)) UsageError(Message::UsageFormatInvalid, name, style);
    // A view into the argument, not a copy, so argv has to outlive the options.
    options.FormatName = name;
}

}  // namespace

Options ReadOptions(int argc, char** argv, const MessageStyle& style) {
    Options options;
    int at = 1;
    for (; at < argc; ++at) {
        std::string_view arg = argv[at];
        if (arg == "--") {
            // Steps over "--" itself, so that a file name after it may begin with "-".
            ++at;
            break;
        }
        // An empty argument or a lone "-" counts as a file name. Options behind the first file
        // name are not read as options.
        if (arg.size() < 2 || arg[0] != '-') break;
        if (arg == "--help") ShowAndExit(Message::Help, style);
        if (arg == "--version") ShowAndExit(Message::Version, style);
        // Where --def and --cfg are both given, the later one wins.
        if (arg == "--def") options.Kind = FormOption::Def;
        else if (arg == "--cfg") options.Kind = FormOption::Cfg;
        else if (arg == "--warnings-as-errors") options.WarningsAsErrors = true;
        else if (arg == "--lang" && at + 1 == argc) UsageError(Message::UsageLangMissing, {}, style);
        else if (arg == "--lang") CheckLanguageName(argv[++at], style);
        else if (arg.starts_with("--lang=")) CheckLanguageName(arg.substr(7), style);
        else if (arg == "--format" && at + 1 == argc) UsageError(Message::UsageFormatMissing, {}, style);
        else if (arg == "--format") ReadFormat(argv[++at], options, style);
        else if (arg.starts_with("--format=")) ReadFormat(arg.substr(9), options, style);
        else if (arg == "--lsp") options.LanguageServer = true;
        else if (arg == "--textconv") options.Textconv = true;
        else if (arg == "--fields") options.Fields = true;
        else if (arg == "--fix") options.Fixing = FixMode::Fix;
        else if (arg == "--diff") options.Fixing = FixMode::Diff;
        else if (arg == "--stdio") continue;
        else if (arg[1] == '-') UsageError(Message::UsageUnrecognized, arg, style);
        else {
            // Letters may share one dash: "-cW" picks the CFG form and makes warnings errors, and
            // "-dc" ends up as CFG.
            for (char letter : arg.substr(1)) {
                if (letter == 'd') options.Kind = FormOption::Def;
                else if (letter == 'c') options.Kind = FormOption::Cfg;
                else if (letter == 'W') options.WarningsAsErrors = true;
                else UsageError(Message::UsageInvalid, {&letter, 1}, style);
            }
        }
    }
    options.FirstFile = at;
    // Checked after the loop, so the order of the options makes no difference.
    if (options.Textconv && (options.Fixing != FixMode::None || options.Format != OutputFormat::Gnu)) {
        UsageError(Message::UsageTextconvAlone, {}, style);
    }
    if (options.Format != OutputFormat::Gnu && options.Fixing != FixMode::None) {
        UsageError(Message::UsageFormatFix, options.FormatName, style);
    }
    return options;
}

FileForm FormOf(const char* name, FormOption kind) {
    // An explicit --def or --cfg overrides the name; with ByName, a name not recognized as CFG is
    // read as DEF.
    return kind == FormOption::Cfg || (kind == FormOption::ByName && FormOfName(name) == FileForm::Cfg) ? FileForm::Cfg : FileForm::Def;
}
