/*
 * Turns a palette, or a value from the portal, into a light or dark scheme.
 */
#include "Platform/Appearance/SystemAppearance.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QPalette>

ColorScheme colorSchemeFromPalette(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Equal lightness counts as light; text at 0.9 on a window at 0.2 gives dark.
    return text.lightnessF() > window.lightnessF() ? ColorScheme::dark : ColorScheme::light;
}

std::optional<ColorScheme> colorSchemeFromPortalValue(const QVariant& value) {
    QVariant v = value;
    // Read() answers a variant inside a variant; ReadOne() and the change signal a single one.
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    qint64 number = 0;
    // A value still wrapped after four rounds, or of a type not listed here, ends in the default
    // case and yields no scheme.
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
        number = v.toLongLong();
        break;
    default:
        return std::nullopt;
    }
    if (number == 1)
        return ColorScheme::dark;
    if (number == 2)
        return ColorScheme::light;
    return std::nullopt;
}
