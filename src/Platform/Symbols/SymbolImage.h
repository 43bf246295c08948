#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

class QPainter;

// Symbol names ("info.circle", "exclamationmark.circle.fill") drawn as monochrome images in a tint,
// the way the views name them. Each name in use has a row in one table that maps it to an icon of
// the freedesktop icon theme, looked up in Breeze, the theme the application installs, whatever icon
// theme the desktop names: a symbol looks the same on every desktop. When Breeze has no such icon the
// row's drawn glyph stands in, so an icon is never blank. Names missing from the table get a generic
// drawn glyph.
namespace SymbolImage {

enum class Source {
    theme, // Breeze's icon
    drawn, // the table's own drawing
};

// Freedesktop icon name of a symbol; empty when the symbol has no row in the table.
QString iconName(QStringView symbol);
bool isKnown(QStringView symbol);

// The symbol names of the table, in its order.
QStringList names();

// Where an image of the symbol comes from.
Source source(QStringView symbol);

// Breeze's icon of a symbol, or a null icon when Breeze has none.
QIcon themedIcon(QStringView symbol);

// The symbol as a `side` x `side` point image in `tint`, at `devicePixelRatio`. Themed icons are
// turned into template images first (their shape only, white inner marks left open), so that every
// symbol takes the tint of its text the way the views expect.
QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio = 1.0);

// The table's own drawing of the symbol, never a theme icon, as `image` would make it: for our own
// artwork that must look the same on every desktop (the tray icon styles and states).
QImage drawnImage(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio = 1.0);

// Side of the square a symbol takes beside text of `fontSize` points: a little taller than the
// text, as symbol fonts draw them (14 points give 16).
double sideForFontSize(double fontSize);

// Draws the symbol centred in `rect` (as a square of the shorter side) in `tint`.
void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint);

// Makes sure Qt's own icon lookups (the application's icon) find themes: adds the XDG icon folders
// to the search paths, names "hicolor" as the theme where no platform theme named one, and Breeze as
// the fallback theme. Called by the functions above; idempotent.
void ensureIconThemes();

} // namespace SymbolImage
