#pragma once

#include <QString>

// A size as the capture logs write it: whole points, "WxH".
inline QString captureSizeText(double width, double height) {
    return QStringLiteral("%1x%2").arg(qint64(width)).arg(qint64(height));
}
