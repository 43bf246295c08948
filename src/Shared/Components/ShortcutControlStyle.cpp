/*
 * Gives the shortcut controls their colours, fonts and symbols, mostly by forwarding to the design
 * tokens, the palette and the symbol renderer.
 */
#include "ShortcutControlStyle.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace ShortcutControlStyle {

QColor accent(const QPalette& palette) {
    return PlatformColors::accent(palette);
}
QColor primary(const QPalette& palette) {
    return PlatformColors::primary(palette);
}
QColor secondary(const QPalette& palette) {
    return PlatformColors::secondary(palette);
}
QColor controlBackground(const QPalette& palette) {
    return palette.color(QPalette::Base);
}
QColor windowBackground(const QPalette& palette) {
    return palette.color(QPalette::Window);
}
QColor withAlpha(QColor color, double opacity) {
    return withOpacity(color, opacity);
}
// This and the next two colours are fixed and do not follow the palette.
QColor red() {
    return QColor(0xFF, 0x3B, 0x30);
}
QColor orange() {
    return QColor(0xFF, 0x95, 0x00);
}
QColor blue() {
    return QColor(0x00, 0x7A, 0xFF);
}

QFont font(double pointSize, QFont::Weight weight, bool monospaced) {
    if (!monospaced)
        return Typography::systemFont(pointSize, weight);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt rejects a pixel size of zero or less, hence the floor: 0.3 rounds to 0 and becomes 1.
    f.setPixelSize(qMax(1, qRound(pointSize)));
    f.setWeight(weight);
    return f;
}

QIcon symbol(const QString& name) {
    // The tint is read from the application palette at this moment, so an icon already made keeps
    // its colour when the palette changes.
    return QIcon(symbolPixmap(name, 32, secondary(QGuiApplication::palette())));
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& color) {
    return QPixmap::fromImage(SymbolImage::image(name, size, color));
}

} // namespace ShortcutControlStyle
