#pragma once

#include "PreferencesTab.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

class PreferencesNavigationState;
class PreferencesPaneRegistry;
class PreferencesView;
class ThemeManager;
class QWidget;

// Owns the one settings window: made on the first request, hidden on close, never deleted, and
// brought back on every later request at the pane asked for.
class PreferencesWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize defaultContentSize{800, 620};
    static constexpr QSize minimumContentSize{700, 520};

    PreferencesWindowController(PreferencesNavigationState& navigation, PreferencesPaneRegistry& registry,
                                ThemeManager* theme = nullptr, QObject* parent = nullptr);
    ~PreferencesWindowController() override;
    static PreferencesWindowController& shared();

    // Selects `tab` (none: the pane last shown), shows the window (centred on the screen under the
    // pointer when it was hidden), brings it forward with the focus, and answers it. A tab this
    // build has no pane for selects General instead.
    QWidget* show(std::optional<PreferencesTab> tab = std::nullopt);

    QWidget* window() const { return m_window; }
    PreferencesView* view() const { return m_view; }

private:
    QWidget* makeWindow();
    void updateTitle();

    PreferencesNavigationState& m_navigation;
    PreferencesPaneRegistry& m_registry;
    ThemeManager* m_theme;
    QPointer<QWidget> m_window;
    PreferencesView* m_view = nullptr;
};
