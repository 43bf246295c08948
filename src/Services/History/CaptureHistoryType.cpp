#include "CaptureHistoryType.h"

QString toRaw(CaptureHistoryType type) {
    switch (type) {
    case CaptureHistoryType::screenshot:
        return QStringLiteral("screenshot");
    case CaptureHistoryType::video:
        return QStringLiteral("video");
    case CaptureHistoryType::gif:
        return QStringLiteral("gif");
    }
    return {};
}

QString systemIconName(CaptureHistoryType type) {
    switch (type) {
    case CaptureHistoryType::screenshot:
        return QStringLiteral("photo");
    case CaptureHistoryType::video:
        return QStringLiteral("film");
    case CaptureHistoryType::gif:
        return QStringLiteral("photo.stack");
    }
    return {};
}
