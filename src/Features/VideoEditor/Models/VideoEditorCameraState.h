#pragma once

#include <QPointF>

// The virtual camera at one moment: zoom 1 at (0.5, 0.5) shows the whole frame.
struct VideoEditorCameraState {
    double zoomLevel = 1;
    QPointF center{0.5, 0.5};

    bool operator==(const VideoEditorCameraState& o) const {
        return zoomLevel == o.zoomLevel && center.x() == o.center.x() && center.y() == o.center.y();
    }
};
