#pragma once

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The loupe that follows the pointer over a frozen screen: a pixel-exact zoom of the backdrop
// with a grid, a crosshair and the pixel under the pointer outlined, and below it a panel with
// the coordinates, the sampled colour and hint lines. It has no window of its own: the host view
// calls update() on every move and paint() from its paint event. Coordinates are the host's,
// y up; the backdrop covers the host's whole bounds.
class AreaSelectionMagnifier {
public:
    enum class ColorFormat { rgb, hex };
    static ColorFormat toggled(ColorFormat f) {
        return f == ColorFormat::rgb ? ColorFormat::hex : ColorFormat::rgb;
    }

    struct SampledColor {
        quint8 red = 0, green = 0, blue = 0;
        bool operator==(const SampledColor&) const = default;
        QString hexString() const;
        QString displayText(ColorFormat format) const;
        QString clipboardText(ColorFormat format) const;
    };

    static constexpr double minimumWidth = 160;
    static constexpr double previewHeight = 120;
    static constexpr double outerBorderWidth = 2;
    static constexpr double magnifierGap = 20;
    static constexpr double minMagnifierZoom = 1;
    static constexpr double maxMagnifierZoom = 20;
    static constexpr double gridVisibilityZoomThreshold = 6;
    static constexpr double panelHorizontalPadding = 8;
    static constexpr double panelVerticalPadding = 6;
    static constexpr double panelRowGap = 2;
    static constexpr double swatchSize = 10;
    static constexpr double swatchTextGap = 5;

    AreaSelectionMagnifier();

    bool showsColorPanel() const { return m_showsColorPanel; }
    void setShowsColorPanel(bool on);
    bool showsCoordinatesInPanel() const { return m_showsCoordinatesInPanel; }
    void setShowsCoordinatesInPanel(bool on);
    ColorFormat colorFormat() const { return m_colorFormat; }
    void setColorFormat(ColorFormat format) { m_colorFormat = format; }
    void setCopyShortcutDisplay(const QString& text);
    void setFormatToggleShortcutDisplay(const std::optional<QString>& text);
    void setDetectionHint(const std::optional<QString>& text);
    double zoom = 1;
    bool reverseZoomDirection = false;

    // Lays the loupe out for a pointer; removes it while zoom is 1, without backdrop or bounds.
    void update(QPointF point, const QRectF& bounds, const QImage* backdropImage, double contentsScale);
    bool handleScroll(double delta, bool hasPreciseScrollingDeltas);
    void resetZoom(bool showByDefault) { zoom = showByDefault ? 7 : 1; }
    bool copyColorToClipboard();
    void removeLayers();
    bool isShown() const { return m_shown; }

    double totalWidth();
    double totalHeight();
    static QPointF containerOrigin(QPointF point, QSizeF size, double gap, const QRectF& bounds);

    // Draws the loupe into a painter whose coordinates are the host's, y down, `hostHeight` high.
    void paint(QPainter& painter, double hostHeight) const;

    std::optional<SampledColor> lastSampledColor() const { return m_lastSampledColor; }
    // What the layout gave: the loupe (y-up host points), the marked pixel and grid lines inside
    // the preview (y-up preview points).
    QRectF containerFrame() const { return m_container; }
    QRectF centerPixelRect() const { return m_centerPixel; }
    const std::vector<QLineF>& gridLines() const { return m_gridLines; }
    bool isGridVisible() const { return m_gridVisible; }
    QString copyHintText() const;
    QString colorText() const;
    // The host repaints when the copied feedback goes away.
    std::function<void()> onNeedsDisplay;

private:
    double panelHeight();
    void measureIfNeeded();
    std::optional<SampledColor> sample(QPointF point, const QRectF& bounds, const QImage& image) const;

    bool m_showsColorPanel = true;
    bool m_showsCoordinatesInPanel = false;
    ColorFormat m_colorFormat = ColorFormat::hex;
    QString m_copyShortcutDisplay = QStringLiteral("C");
    std::optional<QString> m_formatToggleShortcutDisplay;
    std::optional<QString> m_detectionHint;

    QFont m_valueFont, m_hintFont;
    double m_valueLineHeight = 0, m_hintLineHeight = 0;
    bool m_needsMeasure = true;
    double m_measuredWidth = minimumWidth;

    bool m_shown = false;
    bool m_hasCoordinateRow = false; // fixed when the layers are made
    QImage m_image;
    QRectF m_bounds, m_container, m_sourceRect, m_centerPixel;
    QPointF m_point;
    std::vector<QLineF> m_gridLines, m_crosshairLines;
    bool m_gridVisible = false;
    std::optional<SampledColor> m_lastSampledColor;
    bool m_isShowingCopiedFeedback = false;
    QTimer m_feedbackReset;
};
