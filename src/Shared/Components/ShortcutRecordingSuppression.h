#pragma once

// What a recorder control needs of the global hot keys: a counted suspension while it listens,
// so that a pressed hot key is recorded instead of fired.
class ShortcutRecordingSuppression {
public:
    virtual ~ShortcutRecordingSuppression() = default;
    virtual void beginTemporaryShortcutSuppression() = 0;
    virtual void endTemporaryShortcutSuppression() = 0;

    // The application's suspension (the keyboard shortcut manager); nullptr before it exists.
    static ShortcutRecordingSuppression* shared();
    static void setShared(ShortcutRecordingSuppression* suppression);
};
