#include "ShortcutControlStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

namespace ShortcutControlStyle {

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return withAlpha(palette.color(QPalette::WindowText), 0.55); }
QColor controlBackground(const QPalette& palette) { return palette.color(QPalette::Base); }
QColor windowBackground(const QPalette& palette) { return palette.color(QPalette::Window); }
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
QColor red() { return QColor(0xFF, 0x3B, 0x30); }
QColor orange() { return QColor(0xFF, 0x95, 0x00); }
QColor blue() { return QColor(0x00, 0x7A, 0xFF); }

QFont font(double pointSize, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    f.setPixelSize(qMax(1, qRound(pointSize)));
    f.setWeight(weight);
    return f;
}

namespace {

// Symbol names to freedesktop icon names; a glyph stands in when the theme has none.
struct SymbolEntry {
    const char* themeName;
    const char* glyph;
};
const QHash<QString, SymbolEntry>& symbols() {
    static const QHash<QString, SymbolEntry> table{
        {"return", {"keyboard-enter", "\u21A9"}},
        {"arrow.counterclockwise", {"edit-undo", "\u21BA"}},
        {"exclamationmark.triangle", {"dialog-warning", "\u26A0"}},
        {"exclamationmark.triangle.fill", {"dialog-warning", "\u26A0"}},
        {"xmark.octagon.fill", {"dialog-error", "\u2716"}},
        {"xmark.circle.fill", {"window-close", "\u2715"}},
        {"xmark", {"window-close", "\u2715"}},
        {"rectangle.dashed", {"select-rectangular", "\u2B1A"}},
        {"rectangle.dashed.and.paperclip", {"view-fullscreen", "\u26F6"}},
        {"arrow.clockwise", {"view-refresh", "\u21BB"}},
        {"pencil.and.scribble", {"draw-freehand", "\u270E"}},
        {"macwindow", {"window", "\u25A1"}},
        {"arrow.up.and.down", {"transform-move-vertical", "\u2195"}},
        {"person.crop.rectangle", {"user-identity", "\u263A"}},
        {"text.viewfinder", {"insert-text", "T"}},
        {"dot.viewfinder", {"crosshairs", "\u2316"}},
        {"record.circle", {"media-record", "\u25C9"}},
        {"pause.circle", {"media-playback-pause", "\u23F8"}},
        {"pencil.tip.crop.circle", {"draw-brush", "\u270E"}},
        {"arrow.counterclockwise.circle", {"edit-undo", "\u21BA"}},
        {"trash.circle", {"edit-delete", "\u2715"}},
        {"film", {"video-x-generic", "\u25A4"}},
        {"icloud.and.arrow.up", {"cloud-upload", "\u2601"}},
        {"list.bullet.rectangle", {"view-list-details", "\u2630"}},
        {"clock.arrow.circlepath", {"document-open-recent", "\u25F7"}},
        {"arrow.left.and.right", {"transform-move-horizontal", "\u2194"}},
        {"doc.on.doc", {"edit-copy", "\u2398"}},
        {"square.and.arrow.down", {"document-save", "\u2913"}},
        {"square.and.arrow.down.on.square", {"document-save-as", "\u2913"}},
        {"trash", {"edit-delete", "\u2715"}},
        {"pencil", {"document-edit", "\u270E"}},
        {"pin", {"pin", "\u2316"}},
        {"rectangle.on.rectangle", {"view-split-left-right", "\u29C9"}},
        {"shield.lefthalf.filled", {"security-high", "\u26E8"}},
        {"cursorarrow", {"edit-select", "\u2196"}},
        {"crop", {"transform-crop", "\u2317"}},
        {"rectangle", {"draw-rectangle", "\u25AD"}},
        {"rectangle.fill", {"draw-rectangle", "\u25AC"}},
        {"oval", {"draw-ellipse", "\u2B2D"}},
        {"arrow.up.right", {"draw-arrow", "\u2197"}},
        {"line.diagonal", {"draw-line", "\u2215"}},
        {"textformat", {"draw-text", "T"}},
        {"highlighter", {"draw-highlight", "\u2590"}},
        {"mosaic", {"blurfx", "\u25A6"}},
        {"flashlight.on.fill", {"flashlight-on", "\u2600"}},
        {"number.circle", {"draw-number", "\u2460"}},
        {"seal", {"stamp", "\u2742"}},
        {"arrow.uturn.backward", {"edit-undo", "\u21B6"}},
        {"arrow.uturn.forward", {"edit-redo", "\u21B7"}},
        {"escape", {"go-previous", "\u238B"}},
        {"arrow.up.arrow.down.arrow.left.arrow.right", {"transform-move", "\u2725"}},
    };
    return table;
}

} // namespace

QIcon symbol(const QString& name) {
    const auto it = symbols().constFind(name);
    if (it != symbols().constEnd()) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->themeName));
        if (!themed.isNull())
            return themed;
    }
    return QIcon(symbolPixmap(name, 32, QColor(0x55, 0x55, 0x55)));
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& color) {
    const auto it = symbols().constFind(name);
    if (it != symbols().constEnd()) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->themeName));
        if (!themed.isNull())
            return themed.pixmap(size, size);
    }
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color);
    QFont f = font(size * 0.8, QFont::DemiBold);
    p.setFont(f);
    const QString glyph = it != symbols().constEnd() ? QString::fromUtf8(it->glyph) : QString();
    const QFontMetrics metrics(f);
    if (!glyph.isEmpty() && metrics.inFontUcs4(glyph.toUcs4().value(0))) {
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    } else {
        // Neither the theme nor the font has it: a small ring, so no symbol is ever blank.
        p.setPen(QPen(color, std::max(1.0, size / 12.0)));
        p.drawEllipse(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5));
    }
    return pixmap;
}

} // namespace ShortcutControlStyle
