/*
 * Declares the holder of a single swipe mode, read from one UserDefaults key at construction and
 * announced by modeChanged() when setMode() really changes it.
 */
#pragma once

#include "Features/QuickAccess/Models/QuickAccessSwipe.h"

#include <QObject>

class UserDefaults;

// Whether a card follows the fingers or the scrolling; `inverted` unless "natural" is stored.
class QuickAccessTrackpadSwipeModeStore : public QObject {
    Q_OBJECT
public:
    static inline const QString modeKey = QStringLiteral("quickAccess.trackpad.swipe.mode");

    explicit QuickAccessTrackpadSwipeModeStore(UserDefaults& defaults, QObject* parent = nullptr);
    static QuickAccessTrackpadSwipeModeStore& shared();

    QuickAccessTrackpadSwipeMode mode() const { return m_mode; }
    void setMode(QuickAccessTrackpadSwipeMode mode);

Q_SIGNALS:
    void modeChanged();

private:
    // Held by reference, so the defaults must outlive the store.
    UserDefaults& m_defaults;
    // Stays in force when nothing is stored, since the constructor assigns only if it finds text.
    QuickAccessTrackpadSwipeMode m_mode = QuickAccessTrackpadSwipeMode::inverted;
};
