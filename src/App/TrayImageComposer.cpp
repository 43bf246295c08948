/*
 * Composes the tray square from a TrayImage: button image and spinner in the upper area, the title
 * in the band below, all scaled from the side in pixels. idleImage() and stopImage() supply the
 * button images and remember them in the cache, while render() and icon() are static and know
 * nothing of it, so the caller carries the image and its keepsColours over in the TrayImage.
 * idleImageKeepsColours() speaks of the image idleImage() last made, so idleImage() has to be
 * called first.
 */
#include "TrayImageComposer.h"

#include "MenuBarCustomizationStore.h"
#include "MenuBarIconRenderer.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace {

// The mac menu bar is 22 points high; the tray square takes its images at the same proportion.
constexpr double kBarHeight = 22.0;
constexpr double kSpinnerSide = 16.0;
const int kIconSizes[] = {16, 22, 24, 32, 48, 64};

// Template images take the colour of the text around them.
QColor templateTint() {
    // Read from the palette at each render, so a change of colour scheme shows with the next icon
    // drawn.
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// SourceIn keeps the template's alpha and replaces its colour, so soft edges stay soft in the
// tint. The fill is measured in points because the painter works in them: a 44 pixel image at
// ratio 2 is covered by a 22 x 22 rectangle.
QImage tinted(const QImage& templateImage, const QColor& tint) {
    QImage out = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), tint);
    return out;
}

} // namespace

struct TrayImageComposer::Cache {
    std::optional<QImage> idleImage;
    std::optional<MenuBarIconStyle> idleStyle;
    bool idleKeepsColours = false;
    std::optional<QDateTime> customIconDate;
    // The outer optional says whether the symbol was looked up, the inner one whether there was an
    // image, so an unknown symbol is remembered as well.
    std::optional<std::optional<QImage>> stopImage;
};

TrayImageComposer::TrayImageComposer(const MenuBarCustomizationStore* store,
                                     const MenuBarIconRenderer* renderer)
    : m_store(store), m_renderer(renderer), m_cache(std::make_unique<Cache>()) {}

TrayImageComposer::~TrayImageComposer() = default;

std::optional<QImage> TrayImageComposer::idleImage() {
    const MenuBarIconStyle style = m_store->iconStyle();
    const std::optional<QDateTime> date =
        style == MenuBarIconStyle::custom ? m_renderer->customIconModificationDate() : std::nullopt;
    Cache& c = *m_cache;
    // A missing image never counts as a hit, so it is asked for again at the next call. The date
    // is empty for the built-in styles and matters only for the custom one, where a replaced file
    // changes it.
    if (c.idleImage && c.idleStyle == style && c.customIconDate == date)
        return c.idleImage;
    c.idleImage = m_renderer->statusImage(style);
    c.idleStyle = style;
    // The custom style without an icon file does not keep its colours: what statusImage() gives
    // then is tinted like a template.
    c.idleKeepsColours = style == MenuBarIconStyle::custom && m_renderer->hasCustomIcon();
    c.customIconDate = date;
    return c.idleImage;
}

bool TrayImageComposer::idleImageKeepsColours() const {
    return m_cache->idleKeepsColours;
}

std::optional<QImage> TrayImageComposer::stopImage() {
    if (!m_cache->stopImage) {
        const QString symbol = QStringLiteral("stop.circle.fill");
        // Black is only a carrier for the alpha here; tinted() replaces it when the image is
        // rendered as a template.
        m_cache->stopImage =
            SymbolImage::isKnown(symbol)
                ? std::optional(SymbolImage::drawnImage(
                      symbol, SymbolImage::sideForFontSize(MenuBarIconRenderer::symbolPointSize), Qt::black,
                      2.0))
                : std::nullopt;
    }
    return *m_cache->stopImage;
}

QImage TrayImageComposer::render(const TrayImage& image, int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor tint = templateTint();
    // Pixels per menu bar point: a side of 44 gives 2.
    const double unit = side / kBarHeight;
    // With a title the image moves up and the time takes the lower part of the square.
    const double imageArea = image.title.isEmpty() ? side : side * 0.58;
    if (image.button && !image.button->isNull()) {
        const QSizeF points = image.button->deviceIndependentSize();
        // Natural size unless the longer side would leave the image area. At side 44 an 18 point
        // image takes scale 2 and 36 pixels; with a title the area is 25.52, so the scale drops to
        // about 1.42 and the image just fills it.
        const double scale = std::min(unit, imageArea / std::max(points.width(), points.height()));
        const QSizeF drawn = points * scale;
        const QRectF target((side - drawn.width()) / 2, (imageArea - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        p.drawImage(target, image.keepsColours ? *image.button : tinted(*image.button, tint));
    }
    if (image.spinnerPhase) {
        const double diameter = kSpinnerSide * unit * (imageArea / side);
        const QPointF centre(side / 2.0, imageArea / 2.0);
        for (int i = 0; i < spinnerSpokes; ++i) {
            // Spoke 0 points up and the others follow clockwise, since y grows downwards: spoke 2
            // of 8 is at 90 degrees, to the right.
            const double angle = (i * 360.0 / spinnerSpokes) * M_PI / 180.0;
            // Steps since the phase passed this spoke; adding the count keeps the remainder from
            // going negative. At phase 2, spoke 2 has age 0 and is opaque, spoke 1 has age 1 and
            // alpha 0.9, and spoke 3 has age 7 and alpha 0.3, so the tail fades behind the turn.
            const int age = (*image.spinnerPhase - i + spinnerSpokes) % spinnerSpokes;
            QColor c = tint;
            c.setAlphaF(1.0 - age * 0.8 / spinnerSpokes);
            QPen pen(c, std::max(1.0, diameter * 0.12), Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            const QPointF dir(std::sin(angle), -std::cos(angle));
            p.drawLine(centre + dir * diameter * 0.22, centre + dir * diameter * 0.46);
        }
    }
    if (!image.title.isEmpty()) {
        QFont font = QApplication::font();
        font.setStyleHint(QFont::Monospace);
        font.setFamily(QStringLiteral("monospace"));
        font.setBold(true);
        const QRectF band(0, imageArea, side, side - imageArea);
        // At side 22 the band is 9.24 high and the font starts at 8 pixels; 4 is the floor, here
        // and in the shrinking below.
        font.setPixelSize(std::max(4, int(band.height() * 0.95)));
        // Shrink until the time fits the width of the square.
        while (font.pixelSize() > 4 && QFontMetricsF(font).horizontalAdvance(image.title) > side)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.setPen(tint);
        p.drawText(band, Qt::AlignCenter, image.title);
    }
    return out;
}

QIcon TrayImageComposer::icon(const TrayImage& image) {
    QIcon icon;
    for (int side : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(render(image, side)));
    return icon;
}
