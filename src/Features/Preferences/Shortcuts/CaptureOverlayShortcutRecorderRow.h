#pragma once

#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Shared/Components/ShortcutRecorderView.h"

// The row of a key that works inside the capture overlay: a single key, or a combination that is
// a hot key of its own, drawn beside a fixed window symbol. Unlike the global rows a refused key
// keeps it recording, until a key is taken, Escape, a clear key, its switch, or the row leaving
// the screen.
class CaptureOverlayShortcutRecorderRow : public ShortcutRecorderView {
    Q_OBJECT
public:
    struct Inputs {
        QString label;
        QString description;
        std::optional<CaptureOverlayShortcut> shortcut;
        std::optional<CaptureOverlayShortcut> defaultShortcut;
        bool isEnabled = true;
        std::optional<ShortcutValidationIssue> validationIssue;
        std::function<bool(std::optional<CaptureOverlayShortcut>)> onShortcutChanged;
        std::function<void(bool)> onEnabledChanged;
        ShortcutRecordingSuppression* suppression = nullptr; // default: the application's
    };

    explicit CaptureOverlayShortcutRecorderRow(Inputs inputs, QWidget* parent = nullptr);

    void setOverlayShortcut(std::optional<CaptureOverlayShortcut> shortcut);
    std::optional<CaptureOverlayShortcut> overlayShortcut() const;
};
