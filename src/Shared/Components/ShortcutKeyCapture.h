#pragma once

#include "Platform/Keyboard/KeyEvent.h"

#include <QObject>
#include <functional>

// The local key monitor of a recorder control: while active, every key press that reaches the
// application goes to the handler and no further (shortcut overrides too, so no menu or window
// shortcut fires). Key releases pass.
class ShortcutKeyCapture : public QObject {
    Q_OBJECT
public:
    ShortcutKeyCapture(ModifierDomain domain, std::function<void(const KeyEvent&)> onKeyDown, QObject* parent = nullptr);
    ~ShortcutKeyCapture() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModifierDomain m_domain;
    std::function<void(const KeyEvent&)> m_onKeyDown;
    bool m_active = false;
};
