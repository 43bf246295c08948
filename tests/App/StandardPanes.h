#pragma once

#include "App/PreferencesPanes.h"
#include "Features/Preferences/Components/CaptureSettingsView.h"
#include "Features/Preferences/PreferencesPaneRegistry.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>

#include <functional>

// The settings panes as the application registers them, over the application's shared stores in a
// home of the test binary's own: those stores keep the first home they see, so it lives as long as
// the process. The theme is the one shared service the application itself installs that the
// panes reach.
class StandardPanes {
public:
    StandardPanes() {
        static TempHome* home = new TempHome;
        static FakeSystemAppearance* system = new FakeSystemAppearance;
        static ThemeManager* theme = new ThemeManager(UserDefaults::standard(), *system);
        ThemeManager::setShared(theme);
        (void)home;
        registerPreferencesPanes(registry);
    }
    PreferencesPaneRegistry registry;

    // Calls `visit` once for each part of `pane` a person can bring up: the pane as it opens, and
    // each further part of the capture pane, chosen with its segment button.
    static void forEachPart(QWidget* pane, const std::function<void(const QString& part)>& visit) {
        visit(QString());
        auto* capture = pane->findChild<CaptureSettingsView*>();
        if (!capture && !(capture = qobject_cast<CaptureSettingsView*>(pane)))
            return;
        using Part = CaptureSettingsView::SubPane;
        for (const Part part : {Part::screenshot, Part::recording, Part::ocr}) {
            capture->segment(part)->click();
            QApplication::processEvents();
            visit(CaptureSettingsView::title(part));
        }
    }
};
