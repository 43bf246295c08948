#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QObject>
#include <QVariant>

#include <optional>

class QPalette;

// The colour scheme the desktop asks applications to use. The application shell wires one
// implementation at start-up; views and the theme manager read it and follow its signal.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    virtual ColorScheme colorScheme() const = 0;

Q_SIGNALS:
    // Emitted only when the scheme in effect changes.
    void colorSchemeChanged(ColorScheme scheme);
};

// Dark when the palette's window text is lighter than its window background.
ColorScheme colorSchemeFromPalette(const QPalette& palette);

// The desktop portal's "color-scheme" value (a number, possibly wrapped in D-Bus variants):
// 1 prefers dark, 2 prefers light. No preference (0), any other number and anything that is not
// an unsigned or signed integer yield no scheme.
std::optional<ColorScheme> colorSchemeFromPortalValue(const QVariant& value);
