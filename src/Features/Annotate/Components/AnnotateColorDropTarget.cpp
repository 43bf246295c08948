/*
 * Filters a widget's drag events, accepting those that carry text and keeping a hover flag in step
 * with them. A drop passes its data to the payload loader, whose callback reaches `onDrop` only
 * for a decoded payload.
 */
#include "AnnotateColorDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

AnnotateColorDropTarget::AnnotateColorDropTarget(QWidget& target,
                                                 std::function<void(const ColorDragPayload&)> onDrop)
    : QObject(&target), m_target(target), m_onDrop(std::move(onDrop)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

// Repaints only on a real change, since DragMove repeats while the pointer hovers.
void AnnotateColorDropTarget::setTargeted(bool targeted) {
    if (targeted == m_isTargeted)
        return;
    m_isTargeted = targeted;
    m_target.update();
}

bool AnnotateColorDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_target)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasText())
            return false;
        drag->acceptProposedAction();
        setTargeted(true);
        return true;
    }
    case QEvent::DragLeave:
        setTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Qt sends no DragLeave after a drop, so the hover mark is cleared here.
        setTargeted(false);
        const QMimeData* data = drop->mimeData();
        // The callback holds its own copy of `onDrop` and a guarded pointer, so a result arriving
        // after this object is gone is dropped.
        const bool accepted = ColorDragPayload::load(
            {data}, [target = QPointer(this), onDrop = m_onDrop](std::optional<ColorDragPayload> payload) {
                if (target && payload)
                    onDrop(*payload);
            });
        if (accepted)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}
