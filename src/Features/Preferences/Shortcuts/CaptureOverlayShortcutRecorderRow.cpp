#include "CaptureOverlayShortcutRecorderRow.h"

#include "Shared/Localization/Texts/PreferencesShortcuts.h"

namespace {

// The overlay's keys and shortcuts share their fields; the row carries them as shortcuts.
std::optional<ShortcutConfig> asConfig(const std::optional<CaptureOverlayShortcut>& s) {
    return s ? std::optional(ShortcutConfig{s->keyCode, s->modifiers}) : std::nullopt;
}
std::optional<CaptureOverlayShortcut> asOverlay(const std::optional<ShortcutConfig>& s) {
    return s ? std::optional(CaptureOverlayShortcut{s->keyCode, s->modifiers}) : std::nullopt;
}

ShortcutRecorderView::Inputs recorderInputs(CaptureOverlayShortcutRecorderRow::Inputs in) {
    ShortcutRecorderView::Inputs out;
    out.label = std::move(in.label);
    out.icon = QStringLiteral("macwindow");
    out.description = std::move(in.description);
    out.shortcut = asConfig(in.shortcut);
    out.defaultShortcut = asConfig(in.defaultShortcut);
    out.isEnabled = in.isEnabled;
    out.validationIssue = std::move(in.validationIssue);
    out.onShortcutChanged = [change = std::move(in.onShortcutChanged)](std::optional<ShortcutConfig> s) {
        return change && change(asOverlay(s));
    };
    out.onEnabledChanged = std::move(in.onEnabledChanged);
    // The overlay reads its keys as the global shortcuts read theirs.
    out.domain = ModifierDomain::systemWide;
    out.suppression = in.suppression;
    out.keyForm = ShortcutRecorderView::Inputs::KeyForm{
        [](const KeyEvent& event) { return asConfig(CaptureOverlayShortcut::fromEvent(event)); },
        [](const ShortcutConfig& s) {
            return CaptureOverlayShortcut{s.keyCode, s.modifiers}.displayParts();
        },
        L10n::PreferencesShortcuts::setKey(), 72};
    return out;
}

} // namespace

CaptureOverlayShortcutRecorderRow::CaptureOverlayShortcutRecorderRow(Inputs inputs, QWidget* parent)
    : ShortcutRecorderView(recorderInputs(std::move(inputs)), parent) {}

void CaptureOverlayShortcutRecorderRow::setOverlayShortcut(std::optional<CaptureOverlayShortcut> shortcut) {
    setShortcut(asConfig(shortcut));
}

std::optional<CaptureOverlayShortcut> CaptureOverlayShortcutRecorderRow::overlayShortcut() const {
    return asOverlay(shortcut());
}
