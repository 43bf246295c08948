#pragma once

#include "PreferencesTab.h"

#include <QList>
#include <QObject>

class UserDefaults;

// The one navigation state of the settings window: the pane shown, the panes to go back and
// forward to, and the pane remembered across launches. Main thread only.
class PreferencesNavigationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(PreferencesTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QList<PreferencesTab> backStack READ backStack NOTIFY backStackChanged)
    Q_PROPERTY(QList<PreferencesTab> forwardStack READ forwardStack NOTIFY forwardStackChanged)
public:
    // Starts on the pane last stored (not written back) with empty history.
    explicit PreferencesNavigationState(UserDefaults& defaults, QObject* parent = nullptr);
    // The instance over the standard settings, created on first use.
    static PreferencesNavigationState& shared();

    PreferencesTab selectedTab() const { return m_selectedTab; }
    // Shows the pane and stores it, leaving both stacks as they are.
    void setSelectedTab(PreferencesTab tab);
    // Last element on top; no size limit, repeats allowed, never stored.
    const QList<PreferencesTab>& backStack() const { return m_backStack; }
    const QList<PreferencesTab>& forwardStack() const { return m_forwardStack; }

    // Shows the pane and remembers where the user came from; the pane already shown changes nothing.
    void select(PreferencesTab tab);
    // Returns to the top of the back stack (nothing when it is empty).
    void goBack();
    // Returns to the top of the forward stack (nothing when it is empty).
    void goForward();

Q_SIGNALS:
    void selectedTabChanged(PreferencesTab tab);
    void backStackChanged();
    void forwardStackChanged();

private:
    // Pops `from`, pushes the pane shown onto `to` and shows the popped pane.
    void step(QList<PreferencesTab>& from, QList<PreferencesTab>& to);

    UserDefaults& m_defaults;
    PreferencesTab m_selectedTab;
    QList<PreferencesTab> m_backStack;
    QList<PreferencesTab> m_forwardStack;
};
