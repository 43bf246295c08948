#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/ShortcutConfig.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <optional>

class UserDefaults;

// The key that switches an open selection overlay between dragging an area and picking a window.
// A key with modifiers works system-wide as well, so its modifiers are read as the global
// shortcuts read theirs (ModifierDomain::systemWide); callers build key events in that domain.
struct CaptureOverlayShortcut {
    std::uint32_t keyCode = 0;   // stored key code
    std::uint32_t modifiers = 0; // stored modifier bits

    bool operator==(const CaptureOverlayShortcut&) const = default;

    // The shortcut of a key press: Escape never; with modifiers when it is a global shortcut;
    // without them only a letter, a digit or the space bar.
    static std::optional<CaptureOverlayShortcut> fromEvent(const KeyEvent& event);
    bool matches(const KeyEvent& event) const;

    bool isIndependent() const { return modifiers != 0; }
    std::optional<ShortcutConfig> independentShortcutConfig() const;
    QStringList displayParts() const;
    QString displayString() const;
    static QString inlineDisplay(const QStringList& parts);

    QByteArray toJson() const;
    static std::optional<CaptureOverlayShortcut> fromJson(const QByteArray& data);

    static std::uint32_t carbonModifiers(const KeyEvent& event);
};

enum class CaptureOverlayShortcutKind { applicationCapture, applicationRecording };
template <> struct EnumCases<CaptureOverlayShortcutKind> {
    static constexpr std::array all{CaptureOverlayShortcutKind::applicationCapture,
                                    CaptureOverlayShortcutKind::applicationRecording};
};
QString displayName(CaptureOverlayShortcutKind kind);

// Stores, reads, matches and shows the two overlay shortcuts.
namespace CaptureOverlayShortcutSettings {

inline const QString applicationCaptureKey = QStringLiteral("shortcuts.area.applicationCapture");
inline const QString recordingApplicationCaptureKey =
    QStringLiteral("shortcuts.recording.applicationCapture");
// Stored for a shortcut the user cleared.
inline const QByteArray explicitEmptyShortcutData = QByteArrayLiteral("null");
inline constexpr CaptureOverlayShortcut defaultApplicationCaptureShortcut{0, 0};          // A
inline constexpr CaptureOverlayShortcut defaultRecordingApplicationCaptureShortcut{0, 0}; // A

std::optional<CaptureOverlayShortcut> applicationCaptureShortcut(UserDefaults& defaults);
std::optional<CaptureOverlayShortcut> recordingApplicationCaptureShortcut(UserDefaults& defaults);
std::optional<CaptureOverlayShortcut> shortcut(UserDefaults& defaults, CaptureOverlayShortcutKind kind);
void setApplicationCaptureShortcut(UserDefaults& defaults,
                                   const std::optional<CaptureOverlayShortcut>& shortcut);
void setRecordingApplicationCaptureShortcut(UserDefaults& defaults,
                                            const std::optional<CaptureOverlayShortcut>& shortcut);
void resetApplicationCaptureShortcut(UserDefaults& defaults);
void resetRecordingApplicationCaptureShortcut(UserDefaults& defaults);
bool matchesApplicationCaptureShortcut(UserDefaults& defaults, const KeyEvent& event);
bool matchesRecordingApplicationCaptureShortcut(UserDefaults& defaults, const KeyEvent& event);
std::optional<ShortcutConfig> applicationCaptureIndependentShortcut(UserDefaults& defaults);
std::optional<ShortcutConfig> recordingApplicationCaptureIndependentShortcut(UserDefaults& defaults);
QString effectiveApplicationCaptureDisplay(UserDefaults& defaults,
                                           const std::optional<ShortcutConfig>& parentShortcut);
QString effectiveRecordingApplicationCaptureDisplay(UserDefaults& defaults,
                                                    const std::optional<ShortcutConfig>& parentShortcut);

// The earlier single-key form: a letter or the space bar, else nothing.
std::optional<std::uint32_t> legacyKeyCode(QChar character);

} // namespace CaptureOverlayShortcutSettings
