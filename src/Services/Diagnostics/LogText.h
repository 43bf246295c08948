#pragma once

#include <QLocale>
#include <QRectF>
#include <QString>

#include <cmath>

// How log contexts write the values they share, one way everywhere.
namespace LogText {

inline QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// "W×H" in whole points, cut towards zero (a side that is not a number: 0), as "1280x720".
inline QString size(const QSizeF& size) {
    const auto side = [](double length) { return std::isfinite(length) ? qint64(std::trunc(length)) : 0; };
    return QStringLiteral("%1x%2").arg(side(size.width())).arg(side(size.height()));
}

inline QString size(const QRectF& rect) {
    return size(rect.size());
}

// "W×H" with the given decimals, as "1280.0x720.5".
inline QString size(const QSizeF& size, int decimals) {
    return QLocale::c().toString(size.width(), 'f', decimals) + QLatin1Char('x') +
           QLocale::c().toString(size.height(), 'f', decimals);
}

} // namespace LogText
