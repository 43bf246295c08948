#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"

#include <QWidget>
#include <functional>
#include <optional>

// The floating history panel's window: frameless, above normal windows on every desktop, taking
// the keyboard. It turns its keys into the history commands and reports losing the keyboard one
// event-loop turn later. Rounded: translucent corners with a compositing manager, otherwise the
// window is shaped to its rounded rectangle.
class HistoryFloatingPanel : public QWidget {
    Q_OBJECT
public:
    // What the keys reach beside the commands: the pin and the mode switch.
    struct KeyTargets {
        std::function<void()> togglePin;
        std::function<void()> togglePresentationMode;
        // The stored switch key; none when it is off or cleared.
        std::function<std::optional<ShortcutConfig>()> toggleModeShortcut;
        // Escape pressed inside the application; true when it was taken.
        std::function<bool()> escape;
    };

    HistoryFloatingPanel(const QRect& frame, KeyTargets keys);

    void setPinned(bool pinned);
    bool isPinned() const { return m_pinned; }
    void setCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    // Hosts the content at the panel's full size; the content stays owned by its giver.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Gives the content back before the window goes.
    QWidget* takeContent();

    // True while a text field of the panel edits: the keys then stay the field's own.
    bool isTextInputActive() const;
    // Handles one key press; true when it was a history key.
    bool handleKey(QKeyEvent* event);

    std::function<void()> onDidResignKey;

Q_SIGNALS:
    void copySelection();
    void selectAll();
    void deleteSelection();
    void activateSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateShape();

    KeyTargets m_keys;
    QWidget* m_content = nullptr;
    bool m_pinned = false;
    bool m_translucent = false;
    double m_cornerRadius = 24;
};
