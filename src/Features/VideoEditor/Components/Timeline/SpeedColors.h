#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

// The colour of a rate: orange speeds up, blue slows down, grey keeps the speed.
namespace SpeedColors {
QColor speedUp();
QColor slowDown();
QColor neutral(const QPalette& palette = QGuiApplication::palette());
QColor disabled(const QPalette& palette = QGuiApplication::palette());
QColor fill(double rate, const QPalette& palette = QGuiApplication::palette());
} // namespace SpeedColors
