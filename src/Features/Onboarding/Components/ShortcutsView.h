#pragma once

#include "Services/Shortcuts/GlobalShortcutKind.h"

#include <QWidget>
#include <functional>
#include <optional>

class OnboardingLocalizationController;
class QAbstractButton;
class QTimer;
class TolvButton;

// The shortcuts page: the application's global shortcuts as bound now, and a guide to the desktop's
// screenshot shortcuts while they clash with them. Accepting is refused while a clash is known.
class ShortcutsView : public QWidget {
public:
    struct Services {
        std::function<bool()> hasConflictingSystemShortcuts;
        std::function<void()> openSystemScreenshotSettings;
        // The key names of a kind's binding ({"Shift", "Super", "3"}); none when it is cleared.
        std::function<std::optional<QStringList>(GlobalShortcutKind)> keys;
        // Whether the desktop asks for reduced motion; motion when unset.
        std::function<bool()> reducesMotion;
    };

    ShortcutsView(Services services, const std::function<void()>& onBack, std::function<void()> onDecline,
                  std::function<void()> onAccept, const OnboardingLocalizationController& localization,
                  QWidget* parent = nullptr);
    ~ShortcutsView() override;

    bool hasConflict() const { return m_hasConflict; }
    bool isCardHighlighted() const { return m_highlight; }
    int shakeOffset() const { return m_shake; }
    bool isChecking() const { return m_isChecking; }
    // The refresh symbol turns while a requested test runs, unless motion is reduced.
    bool isRefreshTurning() const;
    bool isPolling() const;

    void accept();
    void decline();
    // Asks again after a short settle, as the refresh button does.
    void refreshConflictStatus();
    // One tick of the polling.
    void poll();

    // The rows of the page: group title key and default, then (keys, action) pairs.
    struct Row {
        QStringList keys;
        QString action;
    };
    struct Group {
        QString title;
        QList<Row> rows;
    };
    static QList<Group> groups(const Services& services,
                               const OnboardingLocalizationController& localization);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setConflict(bool conflict);
    void triggerConflictHint();
    void stopPolling();

    Services m_services;
    std::function<void()> m_onDecline;
    std::function<void()> m_onAccept;
    bool m_hasConflict = true;
    bool m_isChecking = false;
    bool m_reducesMotion = false;
    bool m_highlight = false;
    int m_shake = 0;
    QTimer* m_poll = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_clear = nullptr;
    QAbstractButton* m_refresh = nullptr;
    TolvButton* m_accept = nullptr;
    QWidget* m_acceptHolder = nullptr;
};
