#pragma once

#include "Services/Capture/CaptureTypes.h"

#include <QRectF>
#include <functional>
#include <memory>

class ShareableContentLoad;

// The scrolling-capture session as the capture flow hands a rectangle over to it. Main thread.
class ScrollingCaptureCoordinating {
public:
    virtual ~ScrollingCaptureCoordinating() = default;
    virtual bool isActive() const = 0;
    virtual void cancel() = 0;
    // Ends a running session first; `onSessionEnded` is called once, when this session ends.
    virtual void beginSession(QRectF rect, ImageFormat format,
                              std::shared_ptr<ShareableContentLoad> prefetchedContentTask,
                              std::function<void()> onSessionEnded) = 0;
};
