// Findings as the page's script reads them: a JSON array, a finding an
// object with its severity, whether it blocks def2cfg, its code, whether
// "Fix all" mends it, its message in the page's words, its place, entry
// and field, the fixes the page offers as buttons and its notes.
#pragma once

#include "finding.h"
#include "messages.h"
#include "os.h"

#include <string>
#include <string_view>

struct PagePrinter {
    MessageStyle Style;
    FileForm Form = FileForm::Def;
    std::string_view Text;             // the file's bytes, which fixes replace
    SjisConverter Convert = nullptr;  // what tells a fix "Fix all" applies
};

void PageStart(std::string& out);
void PageFinding(const PagePrinter& printer, std::string& out, const Finding& finding);
void PageFinish(std::string& out);

// A text as a JSON string, for the page's other answers.
void PutJsonString(std::string& out, std::string_view text);

// defcheck's advice in the page's words: the page's own buttons where
// defcheck names its options.
void PutPageWords(std::string& text, Language lang);
