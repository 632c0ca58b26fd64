// Mending a DEF text: every finding whose fix has exactly one safe form is
// applied, and the whole-file ones (line ends, UTF-8) are made good, until
// a check of the result finds nothing more to mend. The text is held in
// memory; nothing here touches a file.
#pragma once

#include "finding.h"
#include "os.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MendResult {
    std::string Text;  // the mended bytes (the original where nothing changed or something is refused)
    // How many changes were told: one a finding mended, or for a change of
    // the whole file one of its own ("lf-line-ends/fixed").
    uint64_t Changes = 0;
    // What makes mending lose something: while any, nothing may be written.
    std::vector<Finding> Refusals;
    uint64_t Entries = 0;  // the entries the check of Text read whole
};

// tell takes each change as it is made, in the order made (it may be
// null): a change of a later round is told before a refusal ends the
// mending, so that what is told is for the caller to drop where something
// is refused. No list of the changes is kept, as one of a million would
// take many times the file. convert may be null where no conversion is at
// hand: a file that needs one is refused.
MendResult MendDef(std::string_view original, SjisConverter convert, FindingSink tell = {});

// Whether --fix mends the finding: it has exactly one fix, and that fix
// drops no comment (no ";"), or it is one of the whole file's (line ends,
// UTF-8) whose text converts. text: the text checked, where it is at hand
// (a fix off its value's line deletes bytes only the text shows).
bool Mendable(const Finding& finding, SjisConverter convert, std::string_view text = {});

// Whether --fix's conversion of a UTF-8 file meets a character without a
// Shift-JIS form, which makes it refuse the file: told from the file's
// bytes, taken in pieces in order, as ConvertFile reads them (each line up
// to the first Ctrl-Z that LooksLikeUtf8, after a byte-order mark).
struct ConversionScan {
    SjisConverter Convert = nullptr;
    bool Started = false;  // the byte-order mark is behind
    bool Ended = false;    // the Ctrl-Z is read
    bool LineBroken = false;
    bool LineMultiByte = false;
    bool LineFails = false;
    bool Fails = false;
};
// Takes bytes from the start of piece; returns how many: fewer where a
// character may be cut by the piece's end (given again with the next
// piece), all where last.
size_t ScanConversion(ConversionScan& scan, std::string_view piece, bool last);

// The bytes the fix replaces, where the finding or the text shows them
// (text may be empty); false where neither does.
bool ReplacedBytes(const Finding& finding, const Fix& fix, std::string_view text, std::string_view& replaced);
