#pragma once

#include "Platform/Keyboard/VirtualKey.h"

#include <QRectF>
#include <QString>
#include <cstdint>

// What the controller's files share: the stored key codes it reads, the watchdog's limits and the
// rectangle text of its log lines.
namespace AreaSelectionControllerDetail {

constexpr int watchdogTicksPerRun = 6;
constexpr int maxRecreations = 2;

inline QString rectText(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace AreaSelectionControllerDetail
