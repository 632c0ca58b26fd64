// The findings of a DEF check in the order of their places: by line, then
// by column, as compilers list theirs. The checks hand the findings about
// the whole file first and those of each line as they read it, a finding
// of one line sometimes after another of the same line further right; so
// each is held until a finding of a later line comes, and then handed on
// in place order (those of one place in the order they came).
#pragma once

#include "finding.h"

#include <cstddef>

// More than a line's findings and the few about the whole file together.
constexpr size_t kMaxHeldFindings = 16;

struct FindingOrder {
    FindingSink Out;
    Finding Held[kMaxHeldFindings];
    size_t Count = 0;
};

void StartOrder(FindingOrder& order, const FindingSink& out);
// The sink of a FindingOrder: takes one finding.
void TakeInOrder(void* order, const Finding& finding);
// Hands on every finding still held, at the end of the check.
void FlushOrder(FindingOrder& order);
