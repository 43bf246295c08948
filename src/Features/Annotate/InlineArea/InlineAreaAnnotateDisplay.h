#pragma once

#include "InlineAreaControlInsets.h"

#include <QImage>
#include <QRectF>

// One display of an in-place capture as the coordinator hands it to the session.
struct InlineAreaAnnotateDisplay {
    quint32 displayID = 0;
    QRectF screenFrame; // screen coordinates (y up)
    QRectF localFrame;  // desktop coordinates (y down)
    InlineAreaControlInsets controlInsets;
    QImage backdropImage; // the frozen display, sized to it in points

    bool operator==(const InlineAreaAnnotateDisplay& o) const { return displayID == o.displayID; }
};
