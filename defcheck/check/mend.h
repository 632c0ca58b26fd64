// Mending a DEF text: every finding whose fix has exactly one safe form is
// applied, and the whole-file ones (line ends, UTF-8) are made good, until
// a check of the result finds nothing more to mend. The text is held in
// memory; nothing here touches a file.
#pragma once

#include "finding.h"
#include "os.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct MendResult {
    std::string Text;  // the mended bytes (the original where nothing changed or something is refused)
    // One a change: the finding it mends, or for a change of the whole
    // file a finding of its own ("lf-line-ends/fixed"), in the order made.
    std::vector<Finding> Changes;
    // What makes mending lose something: while any, nothing may be written.
    std::vector<Finding> Refusals;
    // The last round's check, of Text as it is returned where nothing is
    // refused: its findings in file order and the entries it read whole.
    std::vector<Finding> Findings;
    uint64_t Entries = 0;
};

// convert may be null where no conversion is at hand: a file that needs one
// is refused.
MendResult MendDef(std::string_view original, SjisConverter convert);

// Whether --fix mends the finding: it has exactly one fix, and that fix
// drops no comment (no ";"), or it is one of the whole file's (line ends,
// UTF-8) whose text converts. text: the text checked, where it is at hand
// (a fix off its value's line deletes bytes only the text shows).
bool Mendable(const Finding& finding, SjisConverter convert, std::string_view text = {});

// The bytes the fix replaces, where the finding or the text shows them
// (text may be empty); false where neither does.
bool ReplacedBytes(const Finding& finding, const Fix& fix, std::string_view text, std::string_view& replaced);
