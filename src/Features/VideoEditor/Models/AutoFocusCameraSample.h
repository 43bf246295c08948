#pragma once

#include <QPointF>
#include <vector>

// One point of an automatic zoom's camera path: seconds and a normalised top-left centre.
struct AutoFocusCameraSample {
    double time = 0;
    QPointF center;

    // Exact, unlike QPointF's fuzzy comparison.
    bool operator==(const AutoFocusCameraSample& o) const {
        return time == o.time && center.x() == o.center.x() && center.y() == o.center.y();
    }
};

// Ascending in time.
using AutoFocusCameraPath = std::vector<AutoFocusCameraSample>;
