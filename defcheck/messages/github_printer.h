// Findings as GitHub Actions workflow commands, which a workflow run shows
// as annotations of the file: "::error file=NAME,line=L,col=C,title=CODE::TEXT",
// a note as "::notice ...". The summary is a plain line, as in the GNU form.
#pragma once

#include "printer.h"

void GithubFinding(FindingPrinter& printer, const Finding& finding);
