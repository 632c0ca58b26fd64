/*
 * Runs an insertion sort over a small buffer, one finding at a time. StartOrder must come first;
 * TakeInOrder then releases the findings of earlier lines before it inserts the new one. Without
 * FlushOrder after the last finding, those still held are never handed on.
 */
#include "finding_order.h"

namespace {

bool Before(const FilePlace& a, const FilePlace& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
}

// Hands on the first count findings held, which are in place order.
void Release(FindingOrder& order, size_t count) {
    for (size_t at = 0; at < count; ++at) Hand(order.Out, order.Held[at]);
    for (size_t at = count; at < order.Count; ++at) order.Held[at - count] = order.Held[at];
    order.Count -= count;
}

}  // namespace

void StartOrder(FindingOrder& order, const FindingSink& out) {
    order.Out = out;
    order.Count = 0;
}

void TakeInOrder(void* context, const Finding& finding) {
    FindingOrder& order = *static_cast<FindingOrder*>(context);
    const FilePlace& place = finding.Range.Start;
    size_t earlier = 0;
    while (earlier < order.Count && order.Held[earlier].Range.Start.Line < place.Line) ++earlier;
    // With 16 held and none of an earlier line, the first goes out early, so Held[Count] stays in
    // bounds.
    if (earlier == 0 && order.Count == kMaxHeldFindings) earlier = 1;
    Release(order, earlier);
    size_t at = order.Count;
    while (at > 0 && Before(place, order.Held[at - 1].Range.Start)) {
        order.Held[at] = order.Held[at - 1];
        --at;
    }
    order.Held[at] = finding;
    ++order.Count;
}

void FlushOrder(FindingOrder& order) {
    Release(order, order.Count);
}
