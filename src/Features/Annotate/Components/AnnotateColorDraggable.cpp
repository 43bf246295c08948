/*
 * Watches a swatch's mouse events through an event filter and turns a left press into a drag once
 * the pointer has moved far enough. The press position is the only state between events: a press
 * sets it, and a release or the start of a drag clears it. Attaching to a swatch first deletes its
 * earlier filter, so one gesture starts one drag.
 */
#include "Features/Annotate/Components/AnnotateColorDraggable.h"

#include "Shared/Services/ColorDragPayload.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

AnnotateColorDraggable::AnnotateColorDraggable(QWidget& swatch, QColor color,
                                               std::optional<ColorPaletteRole> sourceRole)
    : QObject(&swatch), m_swatch(swatch), m_color(color), m_sourceRole(sourceRole) {
    swatch.installEventFilter(this);
}

bool AnnotateColorDraggable::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_swatch)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressAt = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // With a drag distance of 10, moving 6 right and 4 down gives 6 + 4 = 10 and starts the
        // drag.
        if (!m_pressAt || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the drag runs, so later moves of the same press cannot start another.
        m_pressAt.reset();
        auto* drag = new QDrag(&m_swatch);
        drag->setMimeData(ColorDragPayload::itemProvider(m_color, m_sourceRole).release());
        if (dragRunner)
            dragRunner(*drag);
        else
            drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        drag->deleteLater();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressAt.reset();
        return false;
    default:
        return false;
    }
}

AnnotateColorDraggable* annotateColorDraggable(QWidget& swatch, const QColor& color,
                                               std::optional<ColorPaletteRole> sourceFavoriteRole) {
    for (auto* previous : swatch.findChildren<AnnotateColorDraggable*>(Qt::FindDirectChildrenOnly))
        delete previous;
    return new AnnotateColorDraggable(swatch, color, sourceFavoriteRole);
}
