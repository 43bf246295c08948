#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"
#include "Features/QuickAccess/Models/QuickAccessSwipe.h"

#include <QObject>
#include <optional>

class UserDefaults;

// Which card action a swipe to the left and to the right performs ("none": nothing). Main thread only.
class QuickAccessSwipeActionStore : public QObject {
    Q_OBJECT
public:
    static inline const QString leftKey = QStringLiteral("quickAccess.swipe.action.left");
    static inline const QString rightKey = QStringLiteral("quickAccess.swipe.action.right");

    // Reads both keys; writes nothing.
    explicit QuickAccessSwipeActionStore(UserDefaults& defaults, QObject* parent = nullptr);
    static QuickAccessSwipeActionStore& shared();

    std::optional<QuickAccessActionKind> action(QuickAccessSwipeDirection direction) const;
    void setAction(QuickAccessSwipeDirection direction, std::optional<QuickAccessActionKind> action);
    void resetToDefaults();

Q_SIGNALS:
    void actionsChanged();

private:
    UserDefaults& m_defaults;
    std::optional<QuickAccessActionKind> m_left;
    std::optional<QuickAccessActionKind> m_right;
};
