#pragma once

#include <QRectF>
#include <QString>

// How log contexts write the values they share, one way everywhere.
namespace LogText {

inline QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// "W×H" of a rectangle in whole points, as "1280x720".
inline QString size(const QRectF& rect) {
    return QStringLiteral("%1x%2").arg(qint64(rect.width())).arg(qint64(rect.height()));
}

} // namespace LogText
