#pragma once

#include "Services/Annotation/TextPresentation.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Sizing rules of text boxes, shared by the editor state, the canvas and the renderer, so that a
// box measured here holds exactly the text drawn there. Lengths are image points: fonts are
// measured at 72 dots per inch, one pixel per point.
namespace AnnotateTextLayout {

inline constexpr double minWidth = 30;
inline constexpr double minContentWidth = 20;
inline constexpr double defaultInitialWidth = 200;
inline constexpr double maxWidth = 2000;
inline constexpr double maxHeight = 2000;

// The size clamped to 8…144; the named font when the system has it, else the system font.
QFont font(double size, const std::optional<QString>& fontName);
QFont displayFont(double size, const std::optional<QString>& fontName, double scale);

double lineHeight(const QFont& font);
QSizeF singleLineSize(const QString& text, const QFont& font);
QSizeF contentSize(const QString& text, const QFont& font, double constrainedWidth);
double clampedWidth(double width, double maximum);
double minimumHeight(const QFont& font, TextPresentation presentation);
double preferredAutoWidth(const QString& text, const QFont& font, double minimumWidth, double maximumWidth,
                          TextPresentation presentation);
QRectF bounds(const QString& text, const QFont& font, const QPointF& origin,
              const std::optional<double>& constrainedWidth, double maximumHeight,
              TextPresentation presentation);
QRectF textRect(const QString& text, const QFont& font, const QRectF& box, TextPresentation presentation);
QSizeF textEditorInset(double scale, TextPresentation presentation, double fontSize);

} // namespace AnnotateTextLayout
