#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// What a pressed hot key asks the capture view model for (values 0 to 20 in this order).
enum class ShortcutAction {
    fullscreen,
    area,
    repeatArea,
    areaAnnotate,
    applicationCapture,
    activeWindow,
    scrollingCapture,
    ocr,
    smartElement,
    objectCutout,
    recording,
    applicationRecording,
    pauseResumeRecording,
    togglePenRecording,
    restartRecording,
    deleteRecording,
    annotate,
    videoEditor,
    cloudUploads,
    shortcutList,
    history
};

QString toRaw(ShortcutAction action);

// The receiver of pressed hot keys: the capture view model.
class KeyboardShortcutDelegate {
public:
    virtual ~KeyboardShortcutDelegate() = default;
    virtual void shortcutTriggered(ShortcutAction action) = 0;
};
