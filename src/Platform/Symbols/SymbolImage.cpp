#include "Platform/Symbols/SymbolImage.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace SymbolImage {
namespace {

using Glyph = void (*)(QPainter&, const QRectF&, const QColor&);

// Drawn glyphs work in a 16 x 16 design square scaled onto the target square.
void inDesignSquare(QPainter& p, const QRectF& r) {
    p.translate(r.topLeft());
    p.scale(r.width() / 16.0, r.height() / 16.0);
}

void drawExclamationCircleFill(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath disc;
    disc.addEllipse(QRectF(1, 1, 14, 14));
    QPainterPath mark;
    mark.addRoundedRect(QRectF(7, 3.5, 2, 6.5), 1, 1);
    mark.addEllipse(QRectF(6.85, 10.9, 2.3, 2.3));
    p.fillPath(disc.subtracted(mark), tint);
    p.restore();
}

void drawInfoCircle(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath ring;
    ring.addEllipse(QRectF(1, 1, 14, 14));
    QPainterPath inner;
    inner.addEllipse(QRectF(2.4, 2.4, 11.2, 11.2));
    QPainterPath shape = ring.subtracted(inner);
    shape.addEllipse(QRectF(7, 4, 2, 2));
    shape.addRoundedRect(QRectF(7.1, 7, 1.8, 5.2), 0.9, 0.9);
    p.fillPath(shape, tint);
    p.restore();
}

// For names missing from the table: a ring with a dot, so that something shows.
void drawGeneric(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath ring;
    ring.addEllipse(QRectF(1.5, 1.5, 13, 13));
    QPainterPath inner;
    inner.addEllipse(QRectF(3, 3, 10, 10));
    QPainterPath shape = ring.subtracted(inner);
    shape.addEllipse(QRectF(6, 6, 4, 4));
    p.fillPath(shape, tint);
    p.restore();
}

struct Row {
    QStringView symbol;
    QStringView iconName; // freedesktop icon theme name
    Glyph glyph;
};

// One row per symbol name in use. Monochrome ("-symbolic") names take the tint best.
constexpr std::array kTable{
    Row{u"exclamationmark.circle.fill", u"emblem-important-symbolic", drawExclamationCircleFill},
    Row{u"info.circle", u"help-about-symbolic", drawInfoCircle},
};

const Row* row(QStringView symbol) {
    for (const Row& r : kTable) {
        if (r.symbol == symbol)
            return &r;
    }
    return nullptr;
}

// A rendered icon becomes its shape in `tint`. A one-colour icon keeps its alpha; in an icon of
// several colours (a coloured emblem with a white mark) the near-white parts are left open.
QImage toTemplate(const QImage& rendered, const QColor& tint) {
    QImage src = rendered.convertToFormat(QImage::Format_ARGB32);
    bool oneColour = true;
    bool haveReference = false;
    QRgb reference = 0;
    for (int y = 0; y < src.height() && oneColour; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) < 128)
                continue;
            if (!haveReference) {
                reference = px;
                haveReference = true;
            } else if (std::abs(qRed(px) - qRed(reference)) > 64 ||
                       std::abs(qGreen(px) - qGreen(reference)) > 64 ||
                       std::abs(qBlue(px) - qBlue(reference)) > 64) {
                oneColour = false;
                break;
            }
        }
    }
    QImage out(src.size(), QImage::Format_ARGB32);
    out.setDevicePixelRatio(rendered.devicePixelRatio());
    const double tintAlpha = tint.alphaF();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            double a = qAlpha(in[x]) / 255.0;
            if (!oneColour) {
                const double whiteness = std::min({qRed(in[x]), qGreen(in[x]), qBlue(in[x])}) / 255.0;
                a *= 1.0 - std::clamp((whiteness - 0.6) / 0.3, 0.0, 1.0);
            }
            o[x] = qRgba(tint.red(), tint.green(), tint.blue(), qRound(a * tintAlpha * 255.0));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void ensureIconThemes() {
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
        for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            wanted << QDir(dir).filePath(QStringLiteral("icons"));
        wanted << QStringLiteral("/usr/share/icons");
        for (const QString& dir : wanted) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        // Without a platform theme Qt names no theme at all and then finds nothing, fallback included.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    });
}

QString iconName(QStringView symbol) {
    const Row* r = row(symbol);
    return r ? r->iconName.toString() : QString();
}

bool isKnown(QStringView symbol) {
    return row(symbol) != nullptr;
}

QIcon themedIcon(QStringView symbol) {
    const Row* r = row(symbol);
    if (!r)
        return {};
    ensureIconThemes();
    const QString name = r->iconName.toString();
    if (!QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name);
}

Source source(QStringView symbol) {
    return themedIcon(symbol).isNull() ? Source::drawn : Source::theme;
}

QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    const QIcon icon = themedIcon(symbol);
    if (!icon.isNull()) {
        QImage rendered = icon.pixmap(QSize(pixels, pixels), 1.0).toImage();
        if (!rendered.isNull()) {
            if (rendered.size() != QSize(pixels, pixels))
                rendered = rendered.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QImage out = toTemplate(rendered, tint);
            bool blank = true;
            for (int y = 0; y < out.height() && blank; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
                blank = std::none_of(line, line + out.width(), [](QRgb px) { return qAlpha(px) > 0; });
            }
            if (!blank) {
                out.setDevicePixelRatio(devicePixelRatio);
                return out;
            }
        }
    }
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        const Row* r = row(symbol);
        (r ? r->glyph : drawGeneric)(p, QRectF(0, 0, pixels, pixels), tint);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

double sideForFontSize(double fontSize) {
    return std::round(fontSize * 8.0 / 7.0);
}

void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = image(symbol, side, tint, dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
}

} // namespace SymbolImage
