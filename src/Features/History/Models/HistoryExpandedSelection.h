#pragma once

#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

// The expanded grid's multiple selection and its range anchor. Every rule reads the identifiers
// the grid shows now, in grid order; identifiers of records not shown do not count.
struct HistoryExpandedSelection {
    QSet<QUuid> selectedIds;
    std::optional<QUuid> lastSelectedId; // the anchor of Shift ranges

    // A single click on `clicked`: plain replaces, Ctrl toggles, Shift adds the range from the
    // anchor (keeping the anchor), and Shift without a usable anchor adds the card (or, with Ctrl,
    // toggles it).
    void click(const QList<QUuid>& visible, const QUuid& clicked, bool shift, bool command);
    // Drops identifiers no longer shown; an anchor that went moves to a remaining selected one.
    void prune(const QList<QUuid>& visible);
    void selectAll(const QList<QUuid>& visible);
    void clear();
    // The selected identifiers among `visible`, in its order.
    QList<QUuid> selectedAmong(const QList<QUuid>& visible) const;

    bool operator==(const HistoryExpandedSelection&) const = default;
};
