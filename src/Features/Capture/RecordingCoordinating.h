#pragma once

#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/RecordingState.h"

#include <QRectF>
#include <functional>
#include <optional>

enum class RecordingCaptureMode { area, application };

// The recorder's control as the capture flow hands a region or a window over to it. Main thread.
class RecordingCoordinating {
public:
    virtual ~RecordingCoordinating() = default;
    virtual bool isActive() const = 0;
    // The stored last recording area (RecordingSettings::lastAreaRectKey), or nothing.
    virtual std::optional<QRectF> loadLastAreaRect() const = 0;
    // While a session is active the request is ignored and `onSessionEnded` runs at once;
    // otherwise it runs once, when the new session ends.
    virtual void showToolbar(QRectF rect, RecordingCaptureMode captureMode,
                             std::optional<WindowCaptureTarget> windowTarget,
                             std::function<void()> onSessionEnded) = 0;

    // The session's controls: the status item's and the record shortcut's stop (or a start's
    // cancel), and the pen, restart and delete shortcuts.
    virtual void stopFromStatusItem() = 0;
    virtual void togglePenFromShortcut() = 0;
    virtual void restartFromShortcut() = 0;
    virtual void deleteFromShortcut() = 0;

    // The recorder as the shortcuts and the status item see it.
    virtual RecordingState recorderState() const = 0;
    virtual int elapsedSeconds() const = 0;
    virtual void togglePause() = 0;
    virtual void addRuntimeExcludedWindow(quint32 windowID) = 0;
    virtual void removeRuntimeExcludedWindow(quint32 windowID) = 0;
};
