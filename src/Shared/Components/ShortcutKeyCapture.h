#pragma once

#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/VirtualKey.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ShortcutRecordingSuppression;

// The recording of a recorder control: while active, the global hot keys are suspended (exactly
// one suspension, ended exactly once) and every key press that reaches the application goes to
// the handler and no further (shortcut overrides too, so no menu or window shortcut fires). Key
// releases pass. It ends by itself when its window loses activation and when the application quits,
// so no suspension outlives the row's use.
class ShortcutKeyCapture : public QObject {
    Q_OBJECT
public:
    ShortcutKeyCapture(ModifierDomain domain, ShortcutRecordingSuppression* suppression,
                       std::function<void(const KeyEvent&)> onKeyDown, QObject* parent = nullptr);

    static bool isEscape(const KeyEvent& event) { return event.keyCode == VirtualKey::escape; }
    // Delete or Forward Delete without Shift, Control, Option or Command.
    static bool isClearKey(const KeyEvent& event);
    ~ShortcutKeyCapture() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Called after the recording ended by itself: its window lost activation or the application quits.
    void setOnInterrupted(std::function<void()> onInterrupted) { m_onInterrupted = std::move(onInterrupted); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void interrupt();

    ModifierDomain m_domain;
    ShortcutRecordingSuppression* m_suppression;
    bool m_didSuspend = false;
    std::function<void(const KeyEvent&)> m_onKeyDown;
    std::function<void()> m_onInterrupted;
    QPointer<QObject> m_window; // the recording row's window
    QMetaObject::Connection m_quitConnection;
    bool m_active = false;
};
