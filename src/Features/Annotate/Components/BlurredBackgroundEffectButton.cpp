/*
 * Builds a small square preview of a blurred background once, keeps it, and draws it stretched
 * over the button with the effect's tint on top. The caller passes in the current background,
 * which decides whether the preview is a brightness-shifted colour, a blurred image crop or a soft
 * gradient. The kept layer is rebuilt only when the style or the image changes, so hovering,
 * selecting and repainting cost no filtering.
 */
#include "BlurredBackgroundEffectButton.h"

#include "Platform/ImageFilters/ImageFilters.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/SidebarItemStyle.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

int clampByte(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Saturation about the luminance, then a brightness offset, as the colour controls do.
void adjustColours(QImage& image, double saturation, double brightness) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            const double r = qRed(px), g = qGreen(px), b = qBlue(px);
            const double grey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // The offset scales with alpha, and the cap at `a` keeps each channel valid for a
            // premultiplied pixel. With alpha 128 and brightness 0.25 the shift is 32, so a red of
            // 100 would reach 132 and is held at 128.
            const double shift = brightness * a; // premultiplied
            line[x] = qRgba(std::min(a, clampByte(grey + (r - grey) * saturation + shift)),
                            std::min(a, clampByte(grey + (g - grey) * saturation + shift)),
                            std::min(a, clampByte(grey + (b - grey) * saturation + shift)), a);
        }
    }
}

QImage placeholder(BlurredBackgroundEffect effect, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor secondary = PlatformColors::secondary();
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, withOpacity(secondary, 0.25));
    g.setColorAt(1, withOpacity(secondary, 0.08));
    p.fillRect(image.rect(), g);
    // The painter must let go of the image before the blur changes it.
    p.end();
    ImageFilters::shared().gaussianBlur(image, blurRadius(effect) / 4, 0, ImageFilters::Border::zero);
    return image;
}

} // namespace

BlurredBackgroundEffectButton::BlurredBackgroundEffectButton(BlurredBackgroundEffect effect, QWidget* parent)
    : QAbstractButton(parent), m_effect(effect) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(displayName(effect));
    setAccessibleName(displayName(effect));
    sidebarItemStyle(this, false, Size::radiusMd);
}

void BlurredBackgroundEffectButton::set(const BackgroundStyle& style, const QImage& previewImage,
                                        bool isSelected) {
    const qint64 key = previewImage.isNull() ? 0 : previewImage.cacheKey();
    // The null check forces the first build, since a default style and a key of 0 could already
    // match what is passed in.
    if (m_layer.isNull() || !(style == m_style) || key != m_imageKey) {
        m_style = style;
        m_imageKey = key;
        m_layer = previewLayer(m_effect, style, previewImage, thumbnailSide);
        update();
    }
    if (isSelected != m_isSelected) {
        m_isSelected = isSelected;
        sidebarItemStyle(this, isSelected, Size::radiusMd);
    }
}

QImage BlurredBackgroundEffectButton::previewLayer(BlurredBackgroundEffect effect,
                                                   const BackgroundStyle& style, const QImage& previewImage,
                                                   int side) {
    if (const auto* solid = style.as<BackgroundStyle::SolidColor>()) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(solid->color);
        adjustColours(image, 1.0, brightness(effect));
        return image;
    }
    if (style.blurredEffectImageURL() && !previewImage.isNull()) {
        // A tile-sized copy, cut to a square, is all that gets filtered.
        QImage image =
            previewImage.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The expanded copy covers the square and overhangs on one axis at most. A 200 × 100 image
        // at side 28 scales to 56 × 28, and the cut starts at x = 14.
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        ImageFilters::shared().gaussianBlur(image, blurRadius(effect) / 4, 0, ImageFilters::Border::zero);
        adjustColours(image, saturation(effect), brightness(effect));
        return image;
    }
    return placeholder(effect, side);
}

void BlurredBackgroundEffectButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Before the first `set` the layer is null and only the tint is painted.
    p.drawImage(QRectF(rect()), m_layer);
    p.fillRect(rect(), withOpacity(tintColor(m_effect), tintOpacity(m_effect)));
}
