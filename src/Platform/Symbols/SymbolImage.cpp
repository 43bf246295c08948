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
    // Shortcut controls and the cheat sheet.
    Row{u"return", u"keyboard-enter", drawGeneric},
    Row{u"arrow.counterclockwise", u"edit-undo", drawGeneric},
    Row{u"exclamationmark.triangle", u"dialog-warning", drawGeneric},
    Row{u"exclamationmark.triangle.fill", u"dialog-warning", drawGeneric},
    Row{u"xmark.octagon.fill", u"dialog-error", drawGeneric},
    Row{u"xmark.circle.fill", u"window-close", drawGeneric},
    Row{u"xmark", u"window-close", drawGeneric},
    Row{u"rectangle.dashed", u"select-rectangular", drawGeneric},
    Row{u"rectangle.dashed.and.paperclip", u"view-fullscreen", drawGeneric},
    Row{u"arrow.clockwise", u"view-refresh", drawGeneric},
    Row{u"pencil.and.scribble", u"draw-freehand", drawGeneric},
    Row{u"macwindow", u"window", drawGeneric},
    Row{u"arrow.up.and.down", u"transform-move-vertical", drawGeneric},
    Row{u"person.crop.rectangle", u"user-identity", drawGeneric},
    Row{u"text.viewfinder", u"insert-text", drawGeneric},
    Row{u"dot.viewfinder", u"crosshairs", drawGeneric},
    Row{u"record.circle", u"media-record", drawGeneric},
    Row{u"pause.circle", u"media-playback-pause", drawGeneric},
    Row{u"pencil.tip.crop.circle", u"draw-brush", drawGeneric},
    Row{u"arrow.counterclockwise.circle", u"edit-undo", drawGeneric},
    Row{u"trash.circle", u"edit-delete", drawGeneric},
    Row{u"film", u"video-x-generic", drawGeneric},
    Row{u"icloud.and.arrow.up", u"cloud-upload", drawGeneric},
    Row{u"list.bullet.rectangle", u"view-list-details", drawGeneric},
    Row{u"clock.arrow.circlepath", u"document-open-recent", drawGeneric},
    Row{u"arrow.left.and.right", u"transform-move-horizontal", drawGeneric},
    Row{u"doc.on.doc", u"edit-copy", drawGeneric},
    Row{u"square.and.arrow.down", u"document-save", drawGeneric},
    Row{u"square.and.arrow.down.on.square", u"document-save-as", drawGeneric},
    Row{u"trash", u"edit-delete", drawGeneric},
    Row{u"pencil", u"document-edit", drawGeneric},
    Row{u"pin", u"pin", drawGeneric},
    Row{u"rectangle.on.rectangle", u"view-split-left-right", drawGeneric},
    Row{u"shield.lefthalf.filled", u"security-high", drawGeneric},
    Row{u"cursorarrow", u"edit-select", drawGeneric},
    Row{u"crop", u"transform-crop", drawGeneric},
    Row{u"rectangle", u"draw-rectangle", drawGeneric},
    Row{u"rectangle.fill", u"draw-rectangle", drawGeneric},
    Row{u"oval", u"draw-ellipse", drawGeneric},
    Row{u"arrow.up.right", u"draw-arrow", drawGeneric},
    Row{u"line.diagonal", u"draw-line", drawGeneric},
    Row{u"textformat", u"draw-text", drawGeneric},
    Row{u"highlighter", u"draw-highlight", drawGeneric},
    Row{u"mosaic", u"blurfx", drawGeneric},
    Row{u"flashlight.on.fill", u"flashlight-on", drawGeneric},
    Row{u"number.circle", u"format-list-ordered", drawGeneric},
    Row{u"seal", u"draw-star", drawGeneric},
    Row{u"arrow.uturn.backward", u"edit-undo", drawGeneric},
    Row{u"arrow.uturn.forward", u"edit-redo", drawGeneric},
    Row{u"escape", u"go-previous", drawGeneric},
    Row{u"arrow.up.arrow.down.arrow.left.arrow.right", u"transform-move", drawGeneric},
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
