#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>

// Colours, fonts and symbols of the shortcut controls and the cheat sheet, in one place, over the
// shared design tokens and symbol images.
namespace ShortcutControlStyle {

QColor accent(const QPalette& palette);
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor controlBackground(const QPalette& palette);
QColor windowBackground(const QPalette& palette);
QColor withAlpha(QColor color, double opacity);
QColor red();
QColor orange();
QColor blue();

// The system font at `pointSize` (points as pixels at 96 dpi, like the layouts) and weight.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// A symbol by its platform symbol name, tinted (SymbolImage).
QIcon symbol(const QString& name);
QPixmap symbolPixmap(const QString& name, int size, const QColor& color);

} // namespace ShortcutControlStyle
