#pragma once

#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/FrozenDisplaySnapshot.h"
#include "Services/Capture/WindowSelectionQueryService.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

class FrozenAreaCaptureSession;

// What the in-place annotation overlay is given when an area capture hands it the frozen screen.
struct InlineAreaAnnotateRequest {
    std::vector<CaptureScreen> screens; // those with a backdrop, in the screen list's order
    quint32 primaryDisplayID = 0;
    QHash<quint32, AreaSelectionBackdrop> backdrops;
    std::shared_ptr<FrozenAreaCaptureSession> frozenSession;
    ImageFormat outputFormat = ImageFormat::png();
    CaptureContext context;
    WindowSelectionSnapshot windowSnapshot;
    bool excludeOwnApplication = true;
};

// The in-place annotation overlay as the capture flow sees it. `start` closes an overlay still
// open (which then completes as cancelled) and calls `onComplete` exactly once for this start:
// at once with `noDisplayFound` when no screen has a backdrop. Main thread.
class InlineAreaAnnotateCoordinating {
public:
    virtual ~InlineAreaAnnotateCoordinating() = default;
    virtual void start(InlineAreaAnnotateRequest request, std::function<void(CaptureResult)> onComplete) = 0;
};
