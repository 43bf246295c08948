#pragma once

#include "Platform/Foundation/Setting.h"

// The recording settings: what a recording takes in, how it is encoded and what it draws over the
// picture. Texts hold the raw values of their enumerations.
namespace RecordingSettings {

inline constexpr Setting<QString> outputMode{"recording.outputMode", "video"};
inline constexpr Setting<QString> format{"recording.format", "mp4"};
inline constexpr Setting<QString> quality{"recording.quality", "high"};
inline constexpr Setting<int> fps{"recording.fps", 30};

inline constexpr Setting<bool> captureAudio{"recording.captureAudio", true};
inline constexpr Setting<bool> captureMicrophone{"recording.captureMicrophone", false};
// "system-default", or empty, is the system's default device.
inline constexpr Setting<QString> microphoneDeviceID{"recording.microphoneDeviceID", "system-default"};
inline constexpr Setting<bool> captureCamera{"recording.captureCamera", false};
inline constexpr Setting<QString> cameraDeviceID{"recording.cameraDeviceID", "system-default"};

inline constexpr Setting<bool> rememberLastArea{"recording.rememberLastArea", false};
// The last recorded area, a dictionary of its global rectangle, kept while rememberLastArea is on.
inline const QString lastAreaRectKey = QStringLiteral("recording.lastAreaRect");
inline constexpr Setting<bool> includeOwnApp{"recording.includeOwnApp", false};
inline constexpr Setting<bool> showCursor{"recording.showCursor", true};
inline constexpr Setting<bool> dimNonSelectedArea{"recording.dimNonSelectedArea", true};
inline constexpr Setting<bool> highlightClicks{"recording.highlightClicks", false};
inline constexpr Setting<bool> highlightCursor{"recording.highlightCursor", false};
inline constexpr Setting<bool> showKeystrokes{"recording.showKeystrokes", false};
inline constexpr Setting<bool> hoverBarVisible{"recording.hoverBarVisible", true};
inline constexpr Setting<bool> showTimeOnMenuBar{"recording.showTimeOnMenuBar", true};

inline constexpr Setting<double> mouseHighlightSize{"recording.mouseHighlight.size", 50};
inline constexpr Setting<double> mouseHighlightAnimationDuration{"recording.mouseHighlight.animationDuration",
                                                                 0.7};
inline constexpr Setting<int> mouseHighlightRippleCount{"recording.mouseHighlight.rippleCount", 3};
// "#RRGGBB" or "#RRGGBBAA"; empty or unreadable: the default highlight colour.
inline constexpr Setting<QString> mouseHighlightColor{"recording.mouseHighlight.color", ""};
inline constexpr Setting<double> mouseHighlightOpacity{"recording.mouseHighlight.opacity", 0.5};

inline constexpr Setting<double> keystrokeFontSize{"recording.keystroke.fontSize", 16};
inline constexpr Setting<QString> keystrokePosition{"recording.keystroke.position", "bottomCenter"};
inline constexpr Setting<double> keystrokeDisplayDuration{"recording.keystroke.displayDuration", 1.5};

inline constexpr Setting<QString> annotationShortcutModifier{"recording.annotation.shortcutModifier",
                                                             "shift"};
inline constexpr Setting<double> annotationShortcutHoldDuration{"recording.annotation.shortcutHoldDuration",
                                                                0.3};

// The video editor's zoom transition, in seconds; the configuration file keeps it with the recording.
inline constexpr Setting<double> videoEditorZoomTransitionDuration{"videoEditor.zoom.transitionDuration",
                                                                   0.4};

} // namespace RecordingSettings
