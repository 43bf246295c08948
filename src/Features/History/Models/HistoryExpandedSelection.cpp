/*
 * Keeps a set of selected identifiers and one anchor in step with the list the caller passes in. A
 * click changes the set and often the anchor, prune repairs both after the list changed, and
 * selectedAmong turns the unordered set back into list order.
 */
#include "HistoryExpandedSelection.h"

void HistoryExpandedSelection::click(const QList<QUuid>& visible, const QUuid& clicked, bool shift,
                                     bool command) {
    if (shift) {
        const qsizetype anchor = lastSelectedId ? visible.indexOf(*lastSelectedId) : -1;
        const qsizetype target = visible.indexOf(clicked);
        if (anchor >= 0 && target >= 0) {
            // The anchor may lie after the clicked card, so the two ends are sorted: with cards A
            // B C D, anchor D and a click on B add B, C and D.
            for (qsizetype i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
                selectedIds.insert(visible.at(i));
            return;
        }
        if (!command) {
            selectedIds.insert(clicked);
            lastSelectedId = clicked;
            return;
        }
    } else if (!command) {
        selectedIds = {clicked};
        lastSelectedId = clicked;
        return;
    }
    if (selectedIds.contains(clicked))
        selectedIds.remove(clicked);
    else
        selectedIds.insert(clicked);
    // The anchor moves here even when the click has just deselected the card, so a later Shift
    // range can start from an unselected one.
    lastSelectedId = clicked;
}

void HistoryExpandedSelection::prune(const QList<QUuid>& visible) {
    const QSet<QUuid> shown(visible.cbegin(), visible.cend());
    selectedIds.intersect(shown);
    if (lastSelectedId && !shown.contains(*lastSelectedId)) {
        // Any remaining member will do; the grid-order first keeps it predictable.
        const QList<QUuid> remaining = selectedAmong(visible);
        lastSelectedId = remaining.isEmpty() ? std::nullopt : std::optional(remaining.first());
    }
}

void HistoryExpandedSelection::selectAll(const QList<QUuid>& visible) {
    selectedIds = QSet<QUuid>(visible.cbegin(), visible.cend());
    lastSelectedId = visible.isEmpty() ? std::nullopt : std::optional(visible.last());
}

void HistoryExpandedSelection::clear() {
    selectedIds.clear();
    lastSelectedId.reset();
}

QList<QUuid> HistoryExpandedSelection::selectedAmong(const QList<QUuid>& visible) const {
    QList<QUuid> out;
    for (const QUuid& id : visible)
        if (selectedIds.contains(id))
            out << id;
    return out;
}
