// defcheck's command line read into its options.
#pragma once

#include "messages.h"
#include "printer.h"

// Which form a file is read in: as its name says, or as --def or --cfg says.
enum class FormOption { ByName, Def, Cfg };
enum class FixMode { None, Fix, Diff };

struct Options {
    FormOption Kind = FormOption::ByName;
    FixMode Fixing = FixMode::None;
    bool WarningsAsErrors = false;
    bool LanguageServer = false;
    bool Textconv = false;
    OutputFormat Format = OutputFormat::Gnu;
    std::string_view FormatName;  // as given, for a complaint
    bool Fields = false;  // name each value line's field instead of checking
    int FirstFile = 0;  // index in argv; argc when none is given
};

Options ReadOptions(int argc, char** argv, const MessageStyle& style);

FileForm FormOf(const char* name, FormOption kind);
