#pragma once

#include "Shared/Services/ColorPaletteRole.h"

#include <QColor>
#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class QDrag;
class QWidget;

// Makes a colour swatch a drag source: a press that moves past the desktop's drag distance drags
// the swatch's colour and the favourite row it belongs to (none outside the favourite rows), made
// when the drag starts. It lives as long as the swatch. Main thread.
class AnnotateColorDraggable : public QObject {
    Q_OBJECT
public:
    AnnotateColorDraggable(QWidget& swatch, QColor color, std::optional<ColorPaletteRole> sourceRole);

    void setColor(QColor color) { m_color = color; }
    QColor color() const { return m_color; }
    std::optional<ColorPaletteRole> sourceFavoriteRole() const { return m_sourceRole; }

    // Runs the drag; QDrag::exec with copy and move unless replaced.
    std::function<Qt::DropAction(QDrag&)> dragRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_swatch;
    QColor m_color;
    std::optional<ColorPaletteRole> m_sourceRole;
    std::optional<QPoint> m_pressAt;
};

// Attaches the drag source to the swatch, replacing one attached before; the swatch owns it.
AnnotateColorDraggable* annotateColorDraggable(QWidget& swatch, const QColor& color,
                                               std::optional<ColorPaletteRole> sourceFavoriteRole);
