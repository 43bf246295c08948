#pragma once

#include "Platform/Keyboard/KeyboardLayout.h"

#include <QObject>
#include <memory>

// KeyboardLayout through xkbcommon. On the X server it reads the core keyboard's keymap and
// follows the server: a changed keymap or a switch of the active layout is seen at the next query.
class XkbKeyboardLayout : public QObject, public KeyboardLayout {
    Q_OBJECT
public:
    ~XkbKeyboardLayout() override;

    // The X server of $DISPLAY; nullptr when it cannot be reached or has no XKB.
    static std::unique_ptr<XkbKeyboardLayout> fromX11Display();
    // A keymap compiled from layout names (for example "fr"), active layout the first.
    static std::unique_ptr<XkbKeyboardLayout> fromNames(const QString& layout, const QString& variant = {});

    std::optional<QString> keyText(std::uint32_t xKeycode) const override;

    // Name of the active layout ("English (US)", "French"); empty when unknown.
    QString activeLayoutName() const;

private:
    struct Private;
    explicit XkbKeyboardLayout(std::unique_ptr<Private> d);
    void drainEvents();
    std::unique_ptr<Private> d;
};
