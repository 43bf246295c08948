#pragma once

#include "Services/Annotation/CombineImagesDirection.h"
#include "Services/Annotation/CombineImagesMode.h"

#include <QHash>
#include <QRectF>
#include <QUuid>

// The combine-images layout of a session: mode, strip direction, gap and free-canvas frames.
struct CombineSessionSnapshot {
    CombineImagesMode mode = CombineImagesMode::autoStitch;
    CombineImagesDirection direction = CombineImagesDirection::smart;
    double gap = 0;
    QHash<QUuid, QRectF> freeBoundsByAnnotationID;

    bool operator==(const CombineSessionSnapshot&) const = default;
};
