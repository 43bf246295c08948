#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

// The editor's zoom accent, drawn by the zoom row and every view that marks a zoom: the desktop's
// accent (the palette's highlight).
namespace ZoomColors {
QColor primary(const QPalette& palette = QGuiApplication::palette());
// The accent at 85 %: a block while it is dragged.
QColor primaryDark(const QPalette& palette = QGuiApplication::palette());
QColor disabled(const QPalette& palette = QGuiApplication::palette());
} // namespace ZoomColors
