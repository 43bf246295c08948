#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What the area-selection overlay draws, in y-up view points, and the drawing of it (all but the
// magnifier and the cursor proxy, which go on top).
struct AreaSelectionOverlayLayers {
    bool snapshotHidden = true;
    bool dimHidden = false;
    bool dimHasColor = true;
    std::optional<QRectF> dimMask; // the hole
    std::optional<QRectF> selectionBorder;
    std::optional<QRectF> insideOverlay;
    std::optional<QRectF> sizeIndicator; // background frame
    QString sizeIndicatorText;
    std::optional<QRectF> modeHint;
    QString modeHintText;
    std::optional<QRectF> cursorProxy;

    // The pictures and styles the layers are drawn with.
    struct Sources {
        const QImage* backdrop = nullptr;
        const std::vector<std::pair<QRectF, QImage>>& popovers;
        QColor dimColor;
        bool insideOverlayIsDark = true;
        const QFont& overlayFont;
    };
    void paint(QPainter& painter, QSizeF viewSize, const Sources& sources) const;

    // A y-up rectangle in the painter's y-down coordinates.
    static QRectF flipped(const QRectF& rect, double viewHeight);
};
