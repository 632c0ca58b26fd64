#include "github_printer.h"

#include "def_format.h"
#include "finding_words.h"

namespace {

// Workflow commands end at a line end and split their properties at "," and
// ":": those are written as %XX, and so is "%" itself; the message needs
// only "%" and the line ends written so.
void PutEscaped(GnuPrinter& out, std::string_view text, bool property) {
    size_t plain = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        char byte = text[at];
        const char* escape = byte == '%' ? "%25" : byte == '\r' ? "%0D" : byte == '\n' ? "%0A" : nullptr;
        if (property && byte == ':') escape = "%3A";
        if (property && byte == ',') escape = "%2C";
        if (!escape) continue;
        PutBytes(out, text.substr(plain, at - plain));
        PutBytes(out, escape);
        plain = at + 1;
    }
    PutBytes(out, text.substr(plain));
}

void PutNumber(GnuPrinter& out, int64_t number) {
    char digits[24];
    PutBytes(out, {digits, static_cast<size_t>(WriteDecimal(number, digits) - digits)});
}

std::string_view CommandOf(Severity severity) {
    return severity == Severity::Error ? "::error" : severity == Severity::Warning ? "::warning" : "::notice";
}

// The place as the GNU line gives it: line and column in a DEF file, the
// entry and the byte offset in a CFG file; none where the line would be 0.
void PutAnnotation(FindingPrinter& printer, Message what, const FilePlace& place, std::string_view text) {
    GnuPrinter& out = printer.Out;
    bool cfg = out.Form == FileForm::Cfg;
    int64_t line = cfg ? place.Entry : place.Line;
    PutBytes(out, CommandOf(SeverityOf(what)));
    PutBytes(out, " file=");
    PutEscaped(out, out.Style.FileName, true);
    if (line > 0) {
        PutBytes(out, ",line=");
        PutNumber(out, line);
        PutBytes(out, ",col=");
        PutNumber(out, cfg ? static_cast<int64_t>(place.Offset) : place.Column);
    }
    PutBytes(out, ",title=");
    PutEscaped(out, CodeOf(what), true);
    PutBytes(out, "::");
    PutEscaped(out, text, false);
    PutBytes(out, "\n");
}

}  // namespace

void GithubFinding(FindingPrinter& printer, const Finding& finding) {
    const MessageStyle& style = printer.Out.Style;
    PutAnnotation(printer, finding.What, finding.Range.Start, FindingText(finding, style));
    for (uint8_t at = 0; at < finding.NoteCount; ++at) {
        const AttachedNote& note = finding.Notes[at];
        PutAnnotation(printer, note.What, note.Range.Start, NoteText(finding, note, style));
    }
}
