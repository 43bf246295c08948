#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/Keyboard/ShortcutConfig.h"

#include <QString>
#include <optional>

// The actions that can have a system-wide shortcut; raw value = case name.
enum class GlobalShortcutKind {
    fullscreen,
    area,
    repeatArea,
    areaAnnotate,
    activeWindow,
    scrollingCapture,
    recording,
    pauseResumeRecording,
    togglePenRecording,
    restartRecording,
    deleteRecording,
    annotate,
    videoEditor,
    cloudUploads,
    shortcutList,
    ocr,
    smartElement,
    objectCutout,
    history
};

template <> struct EnumCases<GlobalShortcutKind> {
    using K = GlobalShortcutKind;
    static constexpr std::array all{K::fullscreen,
                                    K::area,
                                    K::repeatArea,
                                    K::areaAnnotate,
                                    K::activeWindow,
                                    K::scrollingCapture,
                                    K::recording,
                                    K::pauseResumeRecording,
                                    K::togglePenRecording,
                                    K::restartRecording,
                                    K::deleteRecording,
                                    K::annotate,
                                    K::videoEditor,
                                    K::cloudUploads,
                                    K::shortcutList,
                                    K::ocr,
                                    K::smartElement,
                                    K::objectCutout,
                                    K::history};
};

QString toRaw(GlobalShortcutKind kind);
size_t qHash(GlobalShortcutKind kind, size_t seed = 0);

namespace GlobalShortcutKinds {

// The localized title of the kind's action.
QString displayName(GlobalShortcutKind kind);
// The user-defaults key of the kind's binding ("fullscreenShortcut").
QString defaultsKey(GlobalShortcutKind kind);
// The value a kind has before anything is read.
ShortcutConfig initialShortcut(GlobalShortcutKind kind);
// fullscreen, area, repeatArea and recording: compared with the desktop's screenshot shortcuts.
bool isSystemConflictRelevant(GlobalShortcutKind kind);
// Kinds that only act during a screen recording.
bool isRecordingSessionKind(GlobalShortcutKind kind);

} // namespace GlobalShortcutKinds
