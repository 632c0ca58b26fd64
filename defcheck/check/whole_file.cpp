/*
 * Profiles the first block of the text and turns what it finds into findings that concern the file
 * as a whole, some with a fix attached. HandWholeFile runs the steps: the mark first, then line
 * ends and UTF-8 unless the block looks binary. A Ctrl-Z with bytes after it is only recorded in
 * check.File, and TellCtrlZFirst later builds its finding from there, so it must run second.
 */
#include "whole_file.h"

#include "def_profile.h"
#include "text_rules.h"

Finding FileFinding(Message what, std::string_view start, uint64_t from, uint64_t to) {
    LineAndColumn place = LineAndColumnOf(start, from);
    Finding finding{};
    finding.What = what;
    // The end is placed on the start's line by byte count: 3 bytes from column 6 end at column 9.
    // A range that crosses a line end needs its end column set by the caller.
    finding.Range = {{from, place.Line, place.Column}, {to, place.Line, place.Column + static_cast<int64_t>(to - from)}};
    return finding;
}

namespace {

void HandByteOrderMark(DefCheck& check, std::string_view start) {
    size_t lineEnd = DefLineAt(start, 0).End;
    std::string_view line = start.substr(0, lineEnd < kMaxLineBytes ? lineEnd : kMaxLineBytes);
    bool alone = ValueOfLine(line) == kByteOrderMark;
    Finding finding = FileFinding(alone ? Message::ByteOrderMarkValue : Message::ByteOrderMark, start, 0, kByteOrderMark.size());
    finding.Value.Assign(kByteOrderMark);  // what the fix deletes
    AddFix(finding, finding.Range, {}, Applicability::Safe, alone ? Message::ByteOrderMarkValueFixed : Message::ByteOrderMarkFixed);
    Tell(check, finding);
}

void HandLineEnds(DefCheck& check, std::string_view start, const FileProfile& profile) {
    uint64_t lf = profile.FirstLoneLineFeed;
    bool mixed = profile.CarriageReturns;
    Finding finding = FileFinding(mixed ? Message::MixedLineEnds : Message::LfLineEnds, start, lf, lf + 1);
    // Mixed ends point to the line of the first lone LF; a file with LF alone gives its line count
    // instead.
    if (mixed) finding.Numbers.Line = finding.Range.Start.Line;
    else finding.Numbers.Lines = EditorLineCount(start);
    AddWholeFileFix(finding, WholeFileEdit::CrLf, mixed ? Message::MixedLineEndsFixed : Message::LfLineEndsFixed);
    Tell(check, finding);
    check.Values.LineFeedsTold = true;
}

void HandCtrlZFirst(DefCheck& check, std::string_view start, int64_t fileSize) {
    uint64_t ctrlZ = static_cast<uint64_t>(check.Values.Text->CtrlZOffset);
    std::string_view before = start.substr(0, ctrlZ);
    // Only a CR ends a line here, so a ";" counts as opening a comment around the Ctrl-Z even when
    // an LF stands between them.
    size_t lineEnd = before.rfind(kCarriageReturn);
    before.remove_prefix(lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
    bool inComment = before.find(';') != std::string_view::npos;
    Finding finding = FileFinding(CtrlZMessage(*check.Values.Text, fileSize, inComment), start, ctrlZ, static_cast<uint64_t>(fileSize));
    // The range's offsets reach the end of the file, but its columns cover the Ctrl-Z alone.
    finding.Range.End.Column = finding.Range.Start.Column + 1;
    check.File.CtrlZWhat = finding.What;
    check.File.CtrlZRange = finding.Range;
    // With 100 bytes and the Ctrl-Z at offset 90, 9 bytes follow it.
    check.File.CtrlZBytesAfter = fileSize - static_cast<int64_t>(ctrlZ) - 1;
    check.File.CtrlZLine = finding.Range.Start.Line;
    check.File.CtrlZHidesValues = finding.What == Message::CtrlZBeforeEndValues;
}

}  // namespace

void TellCtrlZFirst(DefCheck& check) {
    Finding finding{};
    finding.What = check.File.CtrlZWhat;
    finding.Range = check.File.CtrlZRange;
    finding.Numbers.Bytes = check.File.CtrlZBytesAfter;
    // Whether the end fails is known only once the entries are checked, hence the delay.
    if (check.File.EndFails && check.File.CtrlZHidesValues) AddCtrlZFix(finding);
    Tell(check, finding);
}

void HandWholeFile(DefCheck& check, int64_t fileSize) {
    DefText& text = *check.Values.Text;
    if (!HaveBytes(text, text.ReadPlace)) return;
    std::string_view start(text.Block.Buffer, text.Block.End);
    bool mark = ByteOrderMarkSize(start) > 0;
    FileProfile profile = ProfileOf(start.substr(ByteOrderMarkSize(start)));
    if (mark) {
        HandByteOrderMark(check, start);
        // The profile was taken past the mark, so its offsets are moved back to count from the
        // start of the block.
        profile.FirstLoneLineFeed += kByteOrderMark.size();
        profile.FirstUtf8 += kByteOrderMark.size();
    }
    if (profile.Binary) {
        check.File.Binary = true;
        return;
    }
    check.File.LinesHoldValues = profile.EditorValues;
    if (profile.LoneLineFeeds) HandLineEnds(check, start, profile);
    if (profile.Utf8) {
        Finding utf8 = FileFinding(Message::Utf8File, start, profile.FirstUtf8, profile.FirstUtf8 + 1);
        AddWholeFileFix(utf8, WholeFileEdit::ShiftJis, Message::Utf8FileFixed);
        Tell(check, utf8);
        check.File.Utf8Told = check.Values.Utf8Told = true;
    }
    int64_t ctrlZ = text.CtrlZOffset;
    // A Ctrl-Z that is the file's last byte hides nothing and is passed over.
    if (ctrlZ >= 0 && static_cast<uint64_t>(ctrlZ) < text.Block.Offset && fileSize > ctrlZ + 1) HandCtrlZFirst(check, start, fileSize);
}
