/*
 * Writes the findings as a single SARIF log, streamed piece by piece rather than built as one JSON
 * value. SarifStart numbers the rules, writes the tool and leaves the results array open;
 * SarifFinding appends to it, and SarifFinish closes all that was opened. SarifSummary writes
 * nothing itself: it stores each file's summary in the printer until the results are over.
 * RuleIndex, filled once at the start, ties each result to its rule.
 */
#include "sarif_printer.h"

#include "finding_words.h"
#include "machine_json.h"

#include <iterator>

namespace {

constexpr std::string_view kSchema = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view kToolVersion = "1.0.0";
// Messages are numbered from 0 and index kSeverities and RuleIndex alike, so a loop up to this
// count visits each of them.
constexpr size_t kMessageCount = std::size(kSeverities);

// SARIF names a file by a URI reference: the name as given, with every
// byte but the unreserved ones and "/" written as %XX, a Windows "\" as "/".
std::string UriOf(std::string_view name) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (char byte : name) {
        // Plain char may be signed; a byte such as 0x83 would then be negative and index outside
        // kDigits. As unsigned it gives digits 8 and 3, so "%83". The name "a b\c.DEF" becomes
        // "a%20b/c.DEF".
        unsigned char value = static_cast<unsigned char>(byte);
        bool plain = (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') || (value >= '0' && value <= '9') ||
                     value == '-' || value == '.' || value == '_' || value == '~' || value == '/';
        if (plain) uri += byte;
        else if (value == '\\') uri += '/';
        else uri += {'%', kDigits[value >> 4], kDigits[value & 15]};
    }
    return uri;
}

// A rule a code of the findings' messages, in the order of the codes' first
// messages in the catalog; each message's rule is its code's.
void FillRuleIndex(FindingPrinter& printer) {
    // Messages whose codes run A, B, A get the indices 0, 1, 0: the third finds the first as its
    // earlier match and copies its index. Messages without a severity are no findings; they use up
    // no number and keep the index 0.
    uint16_t rules = 0;
    for (size_t at = 0; at < kMessageCount; ++at) {
        Message what = static_cast<Message>(at);
        if (SeverityOf(what) == Severity::None) continue;
        size_t before = 0;
        auto sameRule = [&](size_t other) {
            Message earlier = static_cast<Message>(other);
            return SeverityOf(earlier) != Severity::None && CodeOf(earlier) == CodeOf(what);
        };
        while (before < at && !sameRule(before)) ++before;
        // before is the earliest message with this code, and its index was set in an earlier
        // round. If there is none, before has reached at and the code takes the next free number.
        printer.RuleIndex[at] = before < at ? printer.RuleIndex[before] : rules++;
    }
}

// A template as a pattern to read: each placeholder "{entry}" as "<entry>",
// a plural's forms left out.
std::string PatternOf(std::string_view text) {
    // "{entries|entry|entries}" becomes "<entries>" and "{stored:hex}" becomes "<stored>": from
    // the first "|" or ":" inside braces, bytes are dropped until the closing brace. Outside
    // braces both characters are kept.
    std::string pattern;
    bool inside = false, forms = false;
    for (char byte : text) {
        if (byte == '{' || byte == '}') {
            inside = byte == '{';
            forms = false;
            pattern += inside ? '<' : '>';
        } else if (inside && (byte == '|' || byte == ':')) {
            forms = true;
        } else if (!forms) {
            pattern += byte;
        }
    }
    return pattern;
}

json RulesJson(const FindingPrinter& printer) {
    json rules = json::array();
    for (size_t at = 0; at < kMessageCount; ++at) {
        Message what = static_cast<Message>(at);
        // Needs RuleIndex filled in the same message order. A new code's index then equals
        // rules.size(), and a smaller one means its rule is already there. So a code shared by
        // several messages takes its text and level from the first of them.
        if (SeverityOf(what) == Severity::None || printer.RuleIndex[at] < rules.size()) continue;
        std::string text = PatternOf(TemplateOf(what, printer.Out.Style.Lang));
        rules.push_back({{"id", CodeOf(what)},
                         {"shortDescription", {{"text", text}}},
                         {"fullDescription", {{"text", text}}},
                         {"help", {{"text", text + " (defcheck(1) shows each code with an example line and its fix)"}}},
                         {"defaultConfiguration", {{"level", SeverityName(SeverityOf(what))}}}});
    }
    return rules;
}

// A DEF place has its line and column (bytes in the line, as the GNU lines
// count them) and its byte offset; a CFG place its entry as the line and
// its byte offset.
json RegionJson(const FindingPrinter& printer, const FileRange& range) {
    json region = json::object();
    bool cfg = printer.Out.Form == FileForm::Cfg;
    // SARIF counts lines and columns from 1, so a value of 0 or below is left out instead of
    // written. The byte offset and length are written in either case.
    int64_t line = cfg ? range.Start.Entry : range.Start.Line;
    if (line > 0) region["startLine"] = line;
    if (!cfg && line > 0 && range.Start.Column > 0) region["startColumn"] = range.Start.Column;
    // The end is given only along with a start line and only if it does not lie on an earlier
    // line.
    if (!cfg && line > 0 && range.End.Line >= line && range.End.Column > 0) {
        region["endLine"] = range.End.Line;
        region["endColumn"] = range.End.Column;
    }
    region["byteOffset"] = range.Start.Offset;
    // The end is exclusive: offsets 10 to 14 give the length 4. An end at or before the start
    // gives 0, a mere position.
    region["byteLength"] = range.End.Offset > range.Start.Offset ? range.End.Offset - range.Start.Offset : 0;
    return region;
}

json LocationJson(const FindingPrinter& printer, const FileRange& range) {
    return {{"physicalLocation",
             {{"artifactLocation", {{"uri", UriOf(printer.Out.Style.FileName)}}}, {"region", RegionJson(printer, range)}}}};
}

json FixJson(const FindingPrinter& printer, const Finding& finding, const Fix& fix) {
    std::string_view bytes = fix.Bytes.View();
    // The deleted bytes and the inserted ones form one replacement: a length of 0 makes it a pure
    // insertion, and a missing insertedContent a pure deletion.
    json replacement = {{"deletedRegion",
                         {{"byteOffset", fix.Range.Start.Offset}, {"byteLength", fix.Range.End.Offset - fix.Range.Start.Offset}}}};
    // JSON strings hold Unicode text, so bytes beyond ASCII go out in Base64, which keeps them
    // exactly as the file needs them.
    if (!bytes.empty()) replacement["insertedContent"] = IsAscii(bytes) ? json{{"text", bytes}} : json{{"binary", Base64Of(bytes)}};
    return {{"description", {{"text", FixTitleText(finding, fix, printer.Out.Style)}}},
            {"artifactChanges",
             json::array({{{"artifactLocation", {{"uri", UriOf(printer.Out.Style.FileName)}}},
                           {"replacements", json::array({replacement})}}})},
            {"properties", {{"applicability", ApplicabilityName(fix.Applies)}}}};
}

}  // namespace

void SarifStart(FindingPrinter& printer) {
    // Has to come before RulesJson. With the indices still all zero, RulesJson would take every
    // code after the first for one already listed.
    FillRuleIndex(printer);
    json driver = {{"name", "defcheck"}, {"version", kToolVersion}, {"rules", RulesJson(printer)}};
    // The pieces up to the end of this function leave four levels open: the log object, the runs
    // array, the run object and its results array. SarifFinish has to close exactly these.
    PutBytes(printer.Out, "{\"$schema\": ");
    PutJson(printer.Out, kSchema);
    PutBytes(printer.Out, ", \"version\": \"2.1.0\", \"runs\": [{\"tool\": {\"driver\": ");
    PutJson(printer.Out, driver);
    PutBytes(printer.Out, "}, \"language\": ");
    PutJson(printer.Out, printer.Out.Style.Lang == Language::Japanese ? "ja" : "en");
    PutBytes(printer.Out, ", \"results\": [");
}

void SarifFinding(FindingPrinter& printer, const Finding& finding) {
    const MessageStyle& style = printer.Out.Style;
    json result = {{"ruleId", CodeOf(finding.What)},
                   {"ruleIndex", printer.RuleIndex[static_cast<size_t>(finding.What)]},
                   {"level", SeverityName(SeverityOf(finding.What))},
                   {"message", {{"text", FindingText(finding, style)}}},
                   {"locations", json::array({LocationJson(printer, finding.Range)})}};
    if (finding.NoteCount > 0) {
        json related = json::array();
        for (uint8_t at = 0; at < finding.NoteCount; ++at) {
            const AttachedNote& note = finding.Notes[at];
            json location = LocationJson(printer, note.Range);
            // The note's position, starting at 0, so ids are distinct within one result but repeat
            // from one result to the next.
            location["id"] = at;
            location["message"] = {{"text", NoteText(finding, note, style)}};
            location["properties"] = {{"code", CodeOf(note.What)}, {"level", SeverityName(SeverityOf(note.What))}};
            related.push_back(location);
        }
        result["relatedLocations"] = related;
    }
    // An edit of the whole text is no replacement of bytes: the result's
    // "mendable" tells that --fix makes it.
    json fixes = json::array();
    // The "fixes" key appears only if at least one fix remains after the whole-file ones are
    // passed over.
    for (uint8_t at = 0; at < finding.FixCount; ++at) {
        if (finding.Fixes[at].Applies != Applicability::WholeFile) fixes.push_back(FixJson(printer, finding, finding.Fixes[at]));
    }
    if (!fixes.empty()) result["fixes"] = fixes;
    result["properties"] = {{"mendable", Mendable(finding, printer.Convert)}};
    // Reads the count before PrintFinding raises it. It runs over all files, because they share
    // one results array.
    PutBytes(printer.Out, printer.FindingsInAll > 0 ? ",\n" : "\n");
    PutJson(printer.Out, result);
}

void SarifSummary(FindingPrinter& printer, const Tally& tally, uint64_t mendable) {
    std::string text = SummaryText(tally, mendable, printer.Out.Style);
    json summary = {{"file", printer.Out.Style.FileName}, {"form", printer.Out.Form == FileForm::Cfg ? "cfg" : "def"},
                    {"entries", tally.Entries}, {"errors", tally.Errors}, {"warnings", tally.Warnings},
                    {"mendable", mendable}, {"text", text}};
    // Held back as finished text, since the results array is still open and further files may add
    // to it. Being dumped at once, it depends on neither the tally nor the file name later; bytes
    // that are not UTF-8 are replaced, as dump would throw on them.
    printer.Summaries.push_back(summary.dump(-1, ' ', false, json::error_handler_t::replace));
}

void SarifFinish(FindingPrinter& printer) {
    // Without findings the results stay "[]" on one line; otherwise the bracket goes on a line of
    // its own.
    PutBytes(printer.Out, printer.FindingsInAll > 0 ? "\n], \"properties\": {\"files\": [" : "], \"properties\": {\"files\": [");
    for (size_t at = 0; at < printer.Summaries.size(); ++at) {
        PutBytes(printer.Out, at > 0 ? ",\n" : "\n");
        PutBytes(printer.Out, printer.Summaries[at]);
    }
    // Closes, in turn, the files array, the properties, the run, the runs array and the log.
    PutBytes(printer.Out, "]}}]}\n");
}
