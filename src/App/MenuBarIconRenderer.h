#pragma once

#include "MenuBarIconStyle.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

// Turns an icon style into the idle image of the status item, and owns the one custom icon file
// ("MenuBarIcon/custom.png" in the application-support folder). The built-in images are templates,
// black shapes on transparency tinted where they are shown; the custom icon keeps its colours.
class MenuBarIconRenderer {
public:
    static constexpr double canvasSide = 18.0;  // points, bundled and custom images
    static constexpr double fittedSide = 16.02; // 0.89 of the canvas
    static constexpr double symbolPointSize = 15.0;
    static inline const QString customIconFolderName = QStringLiteral("MenuBarIcon");
    static inline const QString customIconFileName = QStringLiteral("custom.png");

    // `applicationSupportFolder` empty: there is no place for a custom icon.
    explicit MenuBarIconRenderer(QString applicationSupportFolder);
    static MenuBarIconRenderer& shared();

    // The idle image of a style at `devicePixelRatio`; none only when the style's whole chain fails.
    std::optional<QImage> statusImage(MenuBarIconStyle style, qreal devicePixelRatio = 2.0) const;

    std::optional<QString> customIconPath() const;
    bool hasCustomIcon() const;
    std::optional<QDateTime> customIconModificationDate() const;
    // Imports a byte-for-byte copy of an image file; false (and logged) when it is no image or
    // cannot be stored. A failed import keeps the previous icon.
    bool saveCustomIcon(const QString& sourcePath);
    void removeCustomIcon();

    // The box of the visibly opaque pixels (alpha 8 and more on a 128 x 128 sample), in the
    // image's pixel units; none when nothing or everything is opaque.
    static std::optional<QRectF> alphaBoundingBox(const QImage& image);
    // Where a custom image of `pixels` is drawn on the canvas, in points: its opaque box's longer
    // side fills 16.02 points, or without a box the whole image fits into them.
    static QRectF customIconDrawRect(QSize pixels, const std::optional<QRectF>& box);
    // The built-in artwork "MenubarIcon".
    static QImage builtInImage();

private:
    std::optional<QImage> makeSymbolStatusImage(const std::optional<QString>& symbolName, qreal dpr) const;
    std::optional<QImage> makeBundledStatusImage(qreal dpr) const;
    std::optional<QImage> makeCustomStatusImage(qreal dpr) const;

    QString m_applicationSupport;
};
