#pragma once

#include "Platform/Keyboard/KeyEvent.h"

#include <QObject>
#include <functional>

class ShortcutRecordingSuppression;

// The recording of a recorder control: while active, the global hot keys are suspended (exactly
// one suspension, ended exactly once) and every key press that reaches the application goes to
// the handler and no further (shortcut overrides too, so no menu or window shortcut fires). Key
// releases pass.
class ShortcutKeyCapture : public QObject {
    Q_OBJECT
public:
    ShortcutKeyCapture(ModifierDomain domain, ShortcutRecordingSuppression* suppression,
                       std::function<void(const KeyEvent&)> onKeyDown, QObject* parent = nullptr);

    static bool isEscape(const KeyEvent& event) { return event.keyCode == 53; }
    // Delete or Forward Delete without Shift, Control, Option or Command.
    static bool isClearKey(const KeyEvent& event);
    ~ShortcutKeyCapture() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModifierDomain m_domain;
    ShortcutRecordingSuppression* m_suppression;
    bool m_didSuspend = false;
    std::function<void(const KeyEvent&)> m_onKeyDown;
    bool m_active = false;
};
