/*
 * Produces the status icon for a style and manages the user's icon file on disk. statusImage picks
 * a source by style and walks its fallbacks: a symbol glyph, artwork painted in code, or the
 * stored file. Bundled and custom images are drawn on an 18-point transparent canvas scaled for
 * the display. A custom image is first measured for its opaque part, so that wide transparent
 * margins do not make it look small. No image is kept here, so a saved or removed icon takes
 * effect at the next call.
 */
#include "MenuBarIconRenderer.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// At a ratio of 1.25 an 18-point side is 22.5, rounded to 23 pixels; the minimum is 1. The ratio
// is set before any painting so that painters on the canvas work in points. The fill is needed
// because a new QImage starts with uninitialised pixels.
QImage canvas(double side, qreal dpr) {
    const int pixels = std::max(1, int(std::lround(side * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    return image;
}

std::optional<QImage> decodeImage(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, such as EXIF rotation, so the size and opaque
    // box measured later are those of the upright picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    return image;
}

} // namespace

MenuBarIconRenderer::MenuBarIconRenderer(QString applicationSupportFolder)
    : m_applicationSupport(std::move(applicationSupportFolder)) {}

MenuBarIconRenderer& MenuBarIconRenderer::shared() {
    static MenuBarIconRenderer renderer(AppPaths::applicationSupport());
    return renderer;
}

std::optional<QImage> MenuBarIconRenderer::statusImage(MenuBarIconStyle style, qreal dpr) const {
    switch (style) {
    case MenuBarIconStyle::default_:
        if (auto image = makeSymbolStatusImage(std::nullopt, dpr))
            return image;
        return makeBundledStatusImage(dpr);
    case MenuBarIconStyle::custom:
        // A missing or undecodable file falls back to the viewfinder glyph; the painted artwork is
        // not tried here.
        if (auto image = makeCustomStatusImage(dpr))
            return image;
        return makeSymbolStatusImage(std::nullopt, dpr);
    case MenuBarIconStyle::cameraViewfinder:
    case MenuBarIconStyle::cameraFill:
    case MenuBarIconStyle::scissors:
    case MenuBarIconStyle::photoOnRectangle:
        // Without a symbol name the viewfinder would be drawn, so a style added to these cases
        // also needs its entry in symbolName.
        return makeSymbolStatusImage(MenuBarIconStyles::symbolName(style), dpr);
    }
    return std::nullopt;
}

std::optional<QImage> MenuBarIconRenderer::makeSymbolStatusImage(const std::optional<QString>& symbolName,
                                                                 qreal dpr) const {
    const QString name = symbolName.value_or(QStringLiteral("viewfinder"));
    if (!SymbolImage::isKnown(name))
        return std::nullopt;
    // The icon styles are our own artwork: the drawn glyph, whatever the icon theme.
    return SymbolImage::drawnImage(name, SymbolImage::sideForFontSize(symbolPointSize), Qt::black, dpr);
}

QImage MenuBarIconRenderer::builtInImage() {
    // A viewfinder around a shutter, drawn to fill 0.7528 of its square as the artwork does.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = 256 * (1 - 0.7528) / 2;
    const QRectF r(inset, inset, 256 - 2 * inset, 256 - 2 * inset);
    QPen pen(Qt::black, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const double arm = r.width() * 0.28;
    // Four separate L-shaped strokes in one path: each moveTo starts a new corner, and each arm is
    // 28% of the side.
    QPainterPath corners;
    corners.moveTo(r.left(), r.top() + arm);
    corners.lineTo(r.left(), r.top());
    corners.lineTo(r.left() + arm, r.top());
    corners.moveTo(r.right() - arm, r.top());
    corners.lineTo(r.right(), r.top());
    corners.lineTo(r.right(), r.top() + arm);
    corners.moveTo(r.right(), r.bottom() - arm);
    corners.lineTo(r.right(), r.bottom());
    corners.lineTo(r.right() - arm, r.bottom());
    corners.moveTo(r.left() + arm, r.bottom());
    corners.lineTo(r.left(), r.bottom());
    corners.lineTo(r.left(), r.bottom() - arm);
    p.drawPath(corners.translated(0, 0));
    // Without a pen the shutter's radius is exactly 17% of the side; the 16-wide stroke would add
    // 8 to it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(r.center(), r.width() * 0.17, r.width() * 0.17);
    return image;
}

std::optional<QImage> MenuBarIconRenderer::makeBundledStatusImage(qreal dpr) const {
    const QImage artwork = builtInImage();
    if (artwork.isNull())
        return std::nullopt;
    QImage out = canvas(canvasSide, dpr);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // 18 x 0.89 / 0.7528 points, centred on the canvas.
    const double side = canvasSide * 0.89 / 0.7528;
    // side is about 21.28, so origin is about -1.64: the artwork's empty margin falls partly off
    // the canvas, and the square its corners follow comes out 16.02 points wide.
    const double origin = (canvasSide - side) / 2;
    p.drawImage(QRectF(origin, origin, side, side), artwork);
    return out;
}

std::optional<QString> MenuBarIconRenderer::customIconPath() const {
    if (m_applicationSupport.isEmpty())
        return std::nullopt;
    return QDir(m_applicationSupport).filePath(customIconFolderName + QLatin1Char('/') + customIconFileName);
}

// Tests existence, not content: a file that does not decode still counts, although statusImage
// then shows the viewfinder.
bool MenuBarIconRenderer::hasCustomIcon() const {
    const auto path = customIconPath();
    return path && QFileInfo::exists(*path);
}

std::optional<QDateTime> MenuBarIconRenderer::customIconModificationDate() const {
    const auto path = customIconPath();
    if (!path)
        return std::nullopt;
    const QFileInfo info(*path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

// Scans a copy stretched to 128 x 128, so the scan costs the same for any image size, and scales
// each axis back by itself. In a 256 x 512 image, sample columns 32 to 95 give x = 32 * 256 / 128
// = 64 and a width of 64 * 256 / 128 = 128.
std::optional<QRectF> MenuBarIconRenderer::alphaBoundingBox(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    constexpr int side = 128;
    QImage sample(side, side, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    {
        // The inner block ends the painter before the sample's pixels are read.
        QPainter p(&sample);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, side, side), image);
    }
    int minX = side, minY = side, maxX = -1, maxY = -1;
    bool anyTransparent = false;
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sample.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (qAlpha(line[x]) >= 8) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else {
                anyTransparent = true;
            }
        }
    }
    // maxX is still -1 when no pixel reached alpha 8. When no pixel stayed below 8 there is no
    // margin to discount, and the caller fits the whole image instead.
    if (maxX < 0 || !anyTransparent)
        return std::nullopt;
    const double w = image.width(), h = image.height();
    return QRectF(minX * w / side, minY * h / side, (maxX - minX + 1) * w / side,
                  (maxY - minY + 1) * h / side);
}

// Both sides must be above zero, which decodeImage ensures. A 100 x 100 image with a 50 x 40 box
// has fraction 0.5 and s = 16.02 / 50 = 0.3204, so it is drawn 32.04 points wide from -7.02 and
// the canvas cuts off what lies outside. The image is centred, not the box.
QRectF MenuBarIconRenderer::customIconDrawRect(QSize pixels, const std::optional<QRectF>& box) {
    const double w = pixels.width(), h = pixels.height();
    double s;
    if (!box || box->isEmpty()) {
        s = std::min(fittedSide / w, fittedSide / h);
    } else {
        const double fraction = std::max(box->width() / w, box->height() / h);
        s = fittedSide / (fraction * std::max(w, h));
    }
    return QRectF((canvasSide - s * w) / 2, (canvasSide - s * h) / 2, s * w, s * h);
}

std::optional<QImage> MenuBarIconRenderer::makeCustomStatusImage(qreal dpr) const {
    const auto path = customIconPath();
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    const auto image = decodeImage(*path);
    if (!image)
        return std::nullopt;
    const QRectF target = customIconDrawRect(image->size(), alphaBoundingBox(*image));
    QImage out = canvas(canvasSide, dpr);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(target, *image);
    p.end();
    // Linux trays draw icons in their colours: the user's own icon keeps them, not a template shape.
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture decoded here is thrown away: it only proves that the file can be read as an image.
// What is stored are the source's own bytes, under the fixed file name whatever their format.
bool MenuBarIconRenderer::saveCustomIcon(const QString& sourcePath) {
    const auto path = customIconPath();
    if (!path)
        return false;
    if (!decodeImage(sourcePath)) {
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Custom menu bar icon rejected: undecodable image"),
                   LogContext{{QStringLiteral("path"), sourcePath}});
        return false;
    }
    // Logs the reason and returns false, so each failure below is a single return.
    const auto fail = [](const QString& description) {
        logErrorMessage(DiagnosticLogCategory::ui, QStringLiteral("Custom menu bar icon import failed"),
                        LogContext{{QStringLiteral("error"), description}});
        return false;
    };
    if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
        return fail(QStringLiteral("Could not create the folder %1").arg(QFileInfo(*path).absolutePath()));
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    // One atomic replacement: the previous icon stays until the copy is complete.
    const auto written = FileOperations::writeAtomically(*path, source.readAll());
    if (!written)
        return fail(written.error().message);
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Custom menu bar icon imported"));
    return true;
}

// Does nothing when there is no file. The chosen style is not touched, so the custom style then
// shows the viewfinder.
void MenuBarIconRenderer::removeCustomIcon() {
    const auto path = customIconPath();
    if (path && QFileInfo::exists(*path))
        QFile::remove(*path);
}
