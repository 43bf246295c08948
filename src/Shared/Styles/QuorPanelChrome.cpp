#include "Shared/Styles/QuorPanelChrome.h"

#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

// One box blur pass over the alpha of a premultiplied image, along rows or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> in(length);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            in[i] = qAlpha(at(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? in[i] : 0;
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            const int a = (sum + window / 2) / window;
            at(i) = qRgba(0, 0, 0, a);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= in[leaving];
            if (entering < length)
                sum += in[entering];
        }
    }
}

} // namespace

QuorPanelChrome::QuorPanelChrome(QWidget* target, double cornerRadius, ColorScheme scheme)
    : WidgetStyleEffect(target), m_cornerRadius(cornerRadius), m_scheme(scheme) {}

void QuorPanelChrome::setCornerRadius(double radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
}

void QuorPanelChrome::setColorScheme(ColorScheme scheme) {
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    update();
}

QRectF QuorPanelChrome::boundingRectFor(const QRectF& sourceRect) const {
    return sourceRect.adjusted(-kShadowBlurRadius, -kShadowBlurRadius, kShadowBlurRadius,
                               kShadowBlurRadius + kShadowOffsetY);
}

// The panel's background is opaque and holds its content, so the shadow of the whole is the
// shadow of the rounded background; it is made once per size.
const QImage& QuorPanelChrome::shadow(const QSizeF& size, qreal dpr) {
    if (size == m_shadowSize && m_cornerRadius == m_shadowRadius && !m_shadow.isNull() &&
        m_shadow.devicePixelRatio() == dpr)
        return m_shadow;
    const double margin = kShadowBlurRadius;
    const QSize pixels(qCeil((size.width() + 2 * margin) * dpr), qCeil((size.height() + 2 * margin) * dpr));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), size), m_cornerRadius, m_cornerRadius);
    }
    // Three box passes approach a Gaussian whose standard deviation is half the blur radius;
    // three boxes of radius r have a variance of ((2r + 1)^2 - 1) / 4.
    const double sigma = kShadowBlurRadius / 2.0 * dpr;
    const int box = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, box, true);
        boxBlurAlpha(image, box, false);
    }
    // Alpha only so far; scale it to the shadow's opacity (black stays black when premultiplied).
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(0, 0, 0, qRound(qAlpha(line[x]) * kShadowOpacity));
    }
    image.setDevicePixelRatio(dpr);
    m_shadow = image;
    m_shadowSize = size;
    m_shadowRadius = m_cornerRadius;
    return m_shadow;
}

void QuorPanelChrome::draw(QPainter* painter) {
    const QRectF panel = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawImage(panel.topLeft() + QPointF(-kShadowBlurRadius, -kShadowBlurRadius + kShadowOffsetY),
                       shadow(panel.size(), dpr));

    painter->setPen(Qt::NoPen);
    painter->setBrush(QuorScreenshotTheme::panelBackground(m_scheme));
    painter->drawRoundedRect(panel, m_cornerRadius, m_cornerRadius);

    const SourceLayer layer = sourceLayer();
    if (!layer.pixmap.isNull())
        painter->drawPixmap(layer.offset, layer.pixmap);

    // The border line stays inside the panel: its path is inset by half the line width.
    QPen border(QuorScreenshotTheme::panelBorder(m_scheme), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    const double radius = std::max(0.0, m_cornerRadius - 0.5);
    painter->drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

QuorPanelChrome* quorPanelChrome(QWidget* view, double cornerRadius, ColorScheme colorScheme) {
    if (auto* existing = qobject_cast<QuorPanelChrome*>(view->graphicsEffect())) {
        existing->setCornerRadius(cornerRadius);
        existing->setColorScheme(colorScheme);
        return existing;
    }
    return new QuorPanelChrome(view, cornerRadius, colorScheme);
}
