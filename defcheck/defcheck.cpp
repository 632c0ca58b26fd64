// defcheck: reads PELODRIN.DEF or PELODRIN.CFG files by the rules the two
// converters read them with and lists every problem; with --fix it mends
// a DEF file in place, with --diff it shows what --fix would change, with
// --fields it names each value line's field.
#include "check_file.h"
#include "console.h"
#include "def_text.h"
#include "fields.h"
#include "language.h"
#include "lsp_server.h"
#include "mend_file.h"
#include "options.h"
#include "os.h"
#include "report.h"
#include "textconv.h"

#include <cstring>

int main(int argc, char** argv) {
    OsStartup();
    MessageStyle style = StyleFor(LanguageAsked(argc, argv));
    Style = style;
    Options options = ReadOptions(argc, argv, style);
    if (options.LanguageServer) OsExit(RunLanguageServer(style.Lang));
    // The fields have one form, the GNU printer's.
    if (options.Fields) options.Format = OutputFormat::Gnu;
    if (options.Format != OutputFormat::Gnu) Style = style = MachineStyleFor(style.Lang);
    StartPrinter(Printer, ToStdout, style, options.Format, Converter());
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
        if (options.Textconv) {
            int status = WriteTextconv(name, options.Kind);
            worst = status > worst ? status : worst;
            continue;
        }
        if (options.Fields) {
            FileRead read = PrintFields(name, options.Kind);
            if (read == FileRead::Failed) ReportReadFailure(name);
            allRead = read == FileRead::Whole && allRead;
            continue;
        }
        if (options.Fixing != FixMode::None) {
            int status = MendFile(name, options);
            worst = status > worst ? status : worst;
            continue;
        }
        Tally tally;
        FileRead read = CheckFile(name, options.Kind, tally);
        if (read == FileRead::Failed) ReportReadFailure(name);
        if (read == FileRead::NotOpened) {
            allRead = false;
            continue;
        }
        errors = errors || Failing(tally, options.WarningsAsErrors);
    }
    FinishPrinter(Printer);
    if (options.Fixing != FixMode::None || options.Textconv) OsExit(worst);
    OsExit(!allRead ? kStatusTrouble : errors ? kStatusFindings : kStatusClean);
}
