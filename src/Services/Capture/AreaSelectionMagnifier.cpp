/*
 * Lays out and draws a zoomed cut-out of a backdrop image around the pointer, with an information
 * panel below it. update() turns a pointer position into rectangles, lines and a sampled colour
 * held in members, and paint() draws from those, so a change of zoom or panel settings shows after
 * the next update(). Text widths are measured lazily: the setters mark them stale and the next
 * size query measures again. Layout runs y up while image rows and the painter run y down, so
 * sampling, the source rectangle and painting each flip the vertical axis.
 */
#include "AreaSelectionMagnifier.h"

#include "Shared/Localization/Texts/CaptureMagnifier.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Each channel is padded to two hex digits, so red 10, green 0, blue 255 gives "#0A00FF". Without
// the padding the zero would shorten the string.
QString AreaSelectionMagnifier::SampledColor::hexString() const {
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString AreaSelectionMagnifier::SampledColor::displayText(ColorFormat format) const {
    if (format == ColorFormat::rgb)
        return QStringLiteral("RGB:(%1,%2,%3)").arg(red).arg(green).arg(blue);
    return QStringLiteral("HEX:") + hexString();
}

QString AreaSelectionMagnifier::SampledColor::clipboardText(ColorFormat format) const {
    if (format == ColorFormat::rgb)
        return QStringLiteral("rgb(%1,%2,%3)").arg(red).arg(green).arg(blue);
    return hexString();
}

AreaSelectionMagnifier::AreaSelectionMagnifier() {
    m_valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_valueFont.setPointSizeF(12);
    m_valueFont.setWeight(QFont::DemiBold);
    m_hintFont.setPointSizeF(11);
    // Single shot, and start() on a running timer begins it again, so a second copy within 1200 ms
    // extends the feedback instead of cutting it short.
    m_feedbackReset.setSingleShot(true);
    m_feedbackReset.setInterval(1200);
    QObject::connect(&m_feedbackReset, &QTimer::timeout, [this] {
        m_isShowingCopiedFeedback = false;
        // The callback is optional, and calling an empty std::function throws.
        if (onNeedsDisplay)
            onNeedsDisplay();
    });
}

void AreaSelectionMagnifier::setShowsColorPanel(bool on) {
    m_showsColorPanel = on;
    m_needsMeasure = true;
}

void AreaSelectionMagnifier::setShowsCoordinatesInPanel(bool on) {
    m_showsCoordinatesInPanel = on;
    m_needsMeasure = true;
}

void AreaSelectionMagnifier::setCopyShortcutDisplay(const QString& text) {
    m_copyShortcutDisplay = text;
    m_needsMeasure = true;
}

void AreaSelectionMagnifier::setFormatToggleShortcutDisplay(const std::optional<QString>& text) {
    m_formatToggleShortcutDisplay = text;
    m_needsMeasure = true;
}

void AreaSelectionMagnifier::setDetectionHint(const std::optional<QString>& text) {
    // The comparison has to come before the assignment. Setting the same hint again then costs no
    // new text measurement.
    if (text != m_detectionHint)
        m_needsMeasure = true;
    m_detectionHint = text;
}

QString AreaSelectionMagnifier::copyHintText() const {
    if (m_isShowingCopiedFeedback)
        return L10n::CaptureMagnifier::colorValueCopied();
    return L10n::CaptureMagnifier::copyColorValueHint(m_copyShortcutDisplay);
}

QString AreaSelectionMagnifier::colorText() const {
    return m_lastSampledColor ? m_lastSampledColor->displayText(m_colorFormat) : QStringLiteral("--");
}

void AreaSelectionMagnifier::measureIfNeeded() {
    // Zero means the line heights were not measured yet. The fonts are set up once in the
    // constructor, so these heights hold for the object's life and stand outside the stale flag.
    if (m_valueLineHeight == 0) {
        m_valueLineHeight = std::ceil(QFontMetricsF(m_valueFont).height());
        m_hintLineHeight = std::ceil(QFontMetricsF(m_hintFont).height());
    }
    if (!m_needsMeasure)
        return;
    m_needsMeasure = false;
    if (!m_showsColorPanel) {
        m_measuredWidth = minimumWidth;
        return;
    }
    const QFontMetricsF value(m_valueFont), hint(m_hintFont);
    // Sized for the longest colour text, not the current one. In a fixed-pitch font the 17
    // characters here also cover the 11 of "HEX:#FFFFFF", so switching the format or moving the
    // pointer doesn't change the width.
    double widest = value.horizontalAdvance(QStringLiteral("RGB:(255,255,255)")) + swatchSize + swatchTextGap;
    if (m_showsCoordinatesInPanel)
        widest = std::max(widest, value.horizontalAdvance(QStringLiteral("(99999, 99999)")));
    if (m_formatToggleShortcutDisplay)
        widest = std::max(widest, hint.horizontalAdvance(L10n::CaptureMagnifier::switchColorFormatHint(
                                      *m_formatToggleShortcutDisplay)));
    widest = std::max(
        widest, hint.horizontalAdvance(L10n::CaptureMagnifier::copyColorValueHint(m_copyShortcutDisplay)));
    // The feedback is measured even while hidden, so the loupe keeps its width when it shows.
    widest = std::max(widest, hint.horizontalAdvance(L10n::CaptureMagnifier::colorValueCopied()));
    if (m_detectionHint)
        widest = std::max(widest, hint.horizontalAdvance(*m_detectionHint));
    // The padding counts on both sides: a widest row of 150.3 gives 166.3, rounded up to 167,
    // while one of 120 gives 136 and is raised to the minimum of 160.
    m_measuredWidth = std::max(std::ceil(widest + 2 * panelHorizontalPadding), minimumWidth);
}

double AreaSelectionMagnifier::totalWidth() {
    measureIfNeeded();
    return m_measuredWidth;
}

double AreaSelectionMagnifier::panelHeight() {
    measureIfNeeded();
    if (!m_showsColorPanel)
        return 0;
    // v counts the value rows and n the hint rows, where the copy hint is the fixed 1. They must
    // match the rows paint() draws. With coordinates and no optional hints v is 2 and n is 1, so
    // three rows have two gaps between them.
    const int v = m_showsCoordinatesInPanel ? 2 : 1;
    const int n = 1 + (m_formatToggleShortcutDisplay ? 1 : 0) + (m_detectionHint ? 1 : 0);
    return v * m_valueLineHeight + 2 * panelVerticalPadding + n * m_hintLineHeight +
           (v + n - 1) * panelRowGap;
}

double AreaSelectionMagnifier::totalHeight() {
    return previewHeight + panelHeight();
}

// Prefers the place right of and below the pointer, and changes sides where that would leave the
// bounds. In bounds 1000 wide, a pointer at x 900 with width 160 and gap 20 would end at 1080, so
// x becomes 720. With y up, bounds.top() is the lower screen edge.
QPointF AreaSelectionMagnifier::containerOrigin(QPointF p, QSizeF size, double gap, const QRectF& bounds) {
    double x = p.x() + gap;
    if (bounds.right() < x + size.width())
        x = p.x() - gap - size.width();
    double y = p.y() - gap - size.height();
    if (y < bounds.top())
        y = p.y() + gap;
    // The outer max wins when the loupe is larger than the bounds, so it then keeps to the left
    // and lower edges.
    x = std::max(bounds.left(), std::min(x, bounds.right() - size.width()));
    y = std::max(bounds.top(), std::min(y, bounds.bottom() - size.height()));
    return {x, y};
}

std::optional<AreaSelectionMagnifier::SampledColor>
AreaSelectionMagnifier::sample(QPointF p, const QRectF& bounds, const QImage& image) const {
    // An empty image would give std::clamp an upper limit below its lower one, which is undefined.
    if (image.width() == 0 || image.height() == 0)
        return std::nullopt;
    const int column =
        std::clamp(int(std::trunc(p.x() * image.width() / bounds.width())), 0, image.width() - 1);
    // Rows count from the top while y counts from the bottom. For 100 rows over a height of 100, y
    // 0 reads row 99, and y 100 would give -1 and is clamped to row 0. The origin of the bounds is
    // not subtracted here, so they are expected to start at zero.
    const int row = std::clamp(image.height() - 1 - int(std::trunc(p.y() * image.height() / bounds.height())),
                               0, image.height() - 1);
    const QRgb rgb = image.pixel(column, row);
    return SampledColor{quint8(qRed(rgb)), quint8(qGreen(rgb)), quint8(qBlue(rgb))};
}

void AreaSelectionMagnifier::update(QPointF point, const QRectF& bounds, const QImage* backdropImage,
                                    double) {
    // Past this guard the divisions by zoom and by the size of the bounds are defined. Leaving
    // through it also ends a running copy feedback.
    if (zoom <= 1 || !backdropImage || backdropImage->isNull() || bounds.width() <= 0 ||
        bounds.height() <= 0) {
        removeLayers();
        return;
    }
    if (!m_shown)
        m_hasCoordinateRow = m_showsCoordinatesInPanel;
    m_shown = true;
    const double W = totalWidth(), H = totalHeight();
    m_container = QRectF(containerOrigin(point, QSizeF(W, H), magnifierGap, bounds), QSizeF(W, H));
    m_bounds = bounds;
    m_point = point;
    // The cache key identifies the pixel data, so an unchanged backdrop is not assigned again. The
    // member shares the pixels and keeps them alive for paint() after the caller's image is gone.
    if (backdropImage->cacheKey() != m_image.cacheKey())
        m_image = *backdropImage;

    // The preview shows `zoom` preview points per host point, centred on the pointer.
    const double uw = W / (zoom * bounds.width()), uh = previewHeight / (zoom * bounds.height());
    // These are fractions of the bounds. With W 160, zoom 8 and bounds 1000 wide, uw is 0.02, and
    // a pointer at 500 shows the span 0.49 to 0.51. In an image 1500 pixels wide that starts at
    // 735 and is 30 wide.
    const double cx = point.x() / bounds.width(), cy = point.y() / bounds.height();
    // In image pixels, rows top-down.
    m_sourceRect = QRectF((cx - uw / 2) * m_image.width(), (1 - (cy + uh / 2)) * m_image.height(),
                          uw * m_image.width(), uh * m_image.height());

    // The size of one image pixel inside the preview. At zoom 6 with two image pixels per point, a
    // cell is 3 points wide.
    double cw = zoom, ch = zoom;
    if (m_image.width() >= 1 && m_image.height() >= 1) {
        cw = zoom * bounds.width() / m_image.width();
        ch = zoom * bounds.height() / m_image.height();
    }
    m_centerPixel = QRectF(W / 2 - cw / 2, previewHeight / 2 - ch / 2, cw, ch);
    const QRectF& c = m_centerPixel;
    // The lines stop at the edges of the marked pixel and leave its colour uncovered. With W 160
    // and a cell of 20, the horizontal ones run from 0 to 70 and from 90 to 160.
    m_crosshairLines.clear();
    const double midY = c.center().y(), midX = c.center().x();
    if (c.left() > 0)
        m_crosshairLines.emplace_back(0, midY, c.left(), midY);
    if (W > c.right())
        m_crosshairLines.emplace_back(c.right(), midY, W, midY);
    if (c.top() > 0)
        m_crosshairLines.emplace_back(midX, 0, midX, c.top());
    if (previewHeight > c.bottom())
        m_crosshairLines.emplace_back(midX, c.bottom(), midX, previewHeight);

    m_gridLines.clear();
    m_gridVisible = zoom >= gridVisibilityZoomThreshold;
    if (m_gridVisible && cw > 0 && ch > 0) {
        // Lines are counted outward from the marked pixel so that it sits exactly in a grid cell.
        // The range is one step wider at each end to absorb rounding, and the test below drops
        // what falls outside. With left 70, cell 20 and W 160, the lines kept run from 10 to 150.
        for (int i = int(std::floor(-c.left() / cw)) - 1; i <= int(std::ceil((W - c.left()) / cw)) + 1; ++i) {
            const double x = c.left() + i * cw;
            if (x >= 0 && x <= W)
                m_gridLines.emplace_back(x, 0, x, previewHeight);
        }
        for (int j = int(std::floor(-c.top() / ch)) - 1;
             j <= int(std::ceil((previewHeight - c.top()) / ch)) + 1; ++j) {
            const double y = c.top() + j * ch;
            if (y >= 0 && y <= previewHeight)
                m_gridLines.emplace_back(0, y, W, y);
        }
    }
    // copyColorToClipboard() and the panel both read this stored colour, so the copied value
    // matches the one displayed.
    m_lastSampledColor = sample(point, bounds, m_image);
}

bool AreaSelectionMagnifier::handleScroll(double delta, bool hasPreciseScrollingDeltas) {
    // The size of delta is not used, just its sign: a wheel step changes the zoom by 1, a precise
    // device by 0.2 per event.
    const double step = hasPreciseScrollingDeltas ? 0.2 : 1;
    double direction = delta > 0 ? 1 : -1;
    if (reverseZoomDirection)
        direction = -direction;
    const double before = zoom;
    zoom = std::min(std::max(zoom + step * direction, minMagnifierZoom), maxMagnifierZoom);
    // False at either limit: 19.9 plus 0.2 is capped at 20 and reports a change, the next step up
    // does not. The layout stays as it was until update() runs.
    return zoom != before;
}

bool AreaSelectionMagnifier::copyColorToClipboard() {
    // The zoom is public and may have dropped to 1 since the last layout, so m_shown alone doesn't
    // settle it.
    if (!m_showsColorPanel || zoom <= 1 || !m_shown || !m_lastSampledColor)
        return false;
    QGuiApplication::clipboard()->setText(m_lastSampledColor->clipboardText(m_colorFormat));
    m_isShowingCopiedFeedback = true;
    m_feedbackReset.start();
    return true;
}

void AreaSelectionMagnifier::removeLayers() {
    // The timer stops first, so no late timeout asks for a repaint of a loupe that is gone. The
    // zoom is left alone, and the next update() can bring the loupe back.
    m_feedbackReset.stop();
    m_isShowingCopiedFeedback = false;
    m_shown = false;
    m_image = QImage();
    m_lastSampledColor.reset();
    m_gridLines.clear();
    m_crosshairLines.clear();
}

void AreaSelectionMagnifier::paint(QPainter& p, double hostHeight) const {
    if (!m_shown)
        return;
    const double W = m_container.width(), H = m_container.height();
    // Taken from the last layout instead of being measured again, which keeps paint() const and in
    // step with the stored frame.
    const double panelH = H - previewHeight;
    // The container's top-left in the y-down painter.
    const QPointF topLeft(m_container.left(), hostHeight - m_container.bottom());
    p.save();
    p.translate(topLeft);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The border is one larger fill underneath, of which 2 points stay visible around the edge.
    // The panel's black has alpha 230 and lets a little of this grey through.
    p.fillRect(
        QRectF(-outerBorderWidth, -outerBorderWidth, W + 2 * outerBorderWidth, H + 2 * outerBorderWidth),
        QColor(143, 149, 158));
    const QRectF preview(0, 0, W, previewHeight);
    // Stays visible where the source rectangle lies beyond the image.
    p.fillRect(preview, Qt::black);
    p.save();
    p.setClipRect(preview);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false); // pixels stay square
    // Drawn before the axis is flipped, as image rows already run downward.
    p.drawImage(preview, m_image, m_sourceRect);
    // Grid, crosshair and marked pixel are laid out y up inside the preview.
    p.translate(0, previewHeight);
    p.scale(1, -1);
    if (m_gridVisible) {
        p.setPen(QPen(QColor(255, 255, 255, 46), 0.5));
        for (const QLineF& l : m_gridLines)
            p.drawLine(l);
    }
    p.setPen(QPen(QColor::fromRgbF(0.2f, 112 / 255.f, 1.0f, 0.55f), 1));
    for (const QLineF& l : m_crosshairLines)
        p.drawLine(l);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_centerPixel);
    // Ends the clip and the flip. The panel lies outside the clip, and its text would come out
    // mirrored.
    p.restore();

    if (m_showsColorPanel && panelH > 0) {
        const QRectF panel(0, previewHeight, W, panelH);
        p.fillRect(panel, QColor(0, 0, 0, 230));
        double y = previewHeight + panelVerticalPadding; // y down from the panel's top
        p.setFont(m_valueFont);
        p.setPen(Qt::white);
        if (m_hasCoordinateRow) {
            // The y shown counts from the top: with bounds 900 high, a y of 899.5 reads as 0.
            const QString coords = QStringLiteral("(%1, %2)")
                                       .arg(qint64(std::trunc(m_point.x())))
                                       .arg(qint64(std::trunc(m_bounds.height() - m_point.y())));
            p.drawText(QRectF(panelHorizontalPadding, y, W - 16, m_valueLineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, coords);
            y += m_valueLineHeight + panelRowGap;
        }
        const QRectF swatch(panelHorizontalPadding, y + (m_valueLineHeight - swatchSize) / 2, swatchSize,
                            swatchSize);
        p.fillRect(swatch, m_lastSampledColor ? QColor(m_lastSampledColor->red, m_lastSampledColor->green,
                                                       m_lastSampledColor->blue)
                                              : QColor(Qt::black));
        p.setPen(QPen(QColor(255, 255, 255, 153), 1));
        p.drawRect(swatch);
        p.setPen(Qt::white);
        // 23 is the padding of 8, the swatch of 10 and the gap of 5; 31 adds the padding on the
        // right. These literals must follow the constants when those change.
        p.drawText(QRectF(23, y, W - 31, m_valueLineHeight), Qt::AlignLeft | Qt::AlignVCenter, colorText());
        y += m_valueLineHeight + panelRowGap;
        p.setFont(m_hintFont);
        p.setPen(QColor(255, 255, 255, 199));
        // panelHeight() reserves room under the same conditions, so a row added here needs a
        // matching one there.
        std::vector<QString> rows;
        if (m_formatToggleShortcutDisplay)
            rows.push_back(L10n::CaptureMagnifier::switchColorFormatHint(*m_formatToggleShortcutDisplay));
        rows.push_back(copyHintText());
        if (m_detectionHint)
            rows.push_back(*m_detectionHint);
        for (const QString& row : rows) {
            p.drawText(QRectF(panelHorizontalPadding, y, W - 16, m_hintLineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, row);
            y += m_hintLineHeight + panelRowGap;
        }
    }
    p.restore();
}
