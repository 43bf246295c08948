#pragma once

#include "Platform/ScreenCapture/PointerControl.h"

#include <QStringList>

// Records every pointer operation as text ("hide", "show", "warp 10,20"), and stands in for the
// shared pointer control while it lives.
class RecordingPointerControl : public PointerControl {
public:
    RecordingPointerControl() { PointerControl::setSharedOverride(this); }
    ~RecordingPointerControl() override { PointerControl::setSharedOverride(nullptr); }

    void hideCursor() override { calls << QStringLiteral("hide"); }
    void showCursor() override { calls << QStringLiteral("show"); }
    void warpPointer(QPoint p) override { calls << QStringLiteral("warp %1,%2").arg(p.x()).arg(p.y()); }
    bool hidesCursorInBackground() const override { return backgroundHiding; }

    QStringList calls;
    bool backgroundHiding = true;
};
