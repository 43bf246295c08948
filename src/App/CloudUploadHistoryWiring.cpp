/*
 * Joins the upload-history window to the application's shared services. install creates the
 * controller, gives it makeView as the factory for its content and publishes it as the shared
 * instance, which has to happen before other code asks for that instance. The view reaches
 * services through callbacks, while its records are pushed in, once at creation and again whenever
 * the store reports a change. Theme and background changes arrive as signals and only restyle it.
 */
#include "CloudUploadHistoryWiring.h"

#include "App/AppTeardown.h"

#include "Features/History/Models/HistoryBackgroundStyle.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryView.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryWindowController.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadRemoteImageLoader.h"
#include "HistoryPanelWiring.h"
#include "Platform/Desktop/DesktopMotion.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/History/HistorySettings.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Services/WebLinkOpener.h"

#include <QApplication>
#include <QClipboard>

namespace {

QWidget* makeView(CloudUploadHistoryWindowController& controller) {
    // One loader serves every view made here. Being static, it is built with the first view and
    // can be used by the loadRemote lambda without a capture.
    static CloudUploadRemoteImageLoader loader(URLSession::shared());
    CloudUploadHistoryView::Dependencies deps;
    deps.now = [] { return QDateTime::currentDateTimeUtc(); };
    deps.languageTag = [] { return AppLanguageManager::shared().activeEffectiveLanguageIdentifier(); };
    deps.deleteFromCloud = [](CloudUploadRecord record) {
        return CloudManager::shared().deleteFromCloud(std::move(record));
    };
    deps.deleteAllFromCloud = [](QList<CloudUploadRecord> records) {
        return CloudManager::shared().deleteAllFromCloud(std::move(records));
    };
    deps.clearHistory = [] { return CloudUploadHistoryStore::shared().removeAll(); };
    deps.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    deps.openURL = [](const QUrl& url) { WebLinkOpener::open(url); };
    deps.loadRemote = [](QUrl url) { return loader.load(std::move(url)); };
    // Holds a reference to the controller, which therefore has to outlive the view.
    deps.close = [&controller] { controller.closeWindow(); };
    deps.backgroundStyle = [] {
        return HistoryBackgroundStyles::currentStoredStyle(UserDefaults::standard());
    };
    deps.isDark = HistoryPanelWiring::isDark;
    deps.translucent = [] { return WindowSystem::hasCompositingManager(); };
    deps.reducesMotion = [] { return DesktopMotion::reducesMotion(); };
    auto* view = new CloudUploadHistoryView(std::move(deps));
    CloudUploadHistoryStore& store = CloudUploadHistoryStore::shared();
    // recordsChanged reports only later changes, so without this first fill the list would start
    // empty.
    view->setRecords(store.records());
    // Uploads made or removed elsewhere show while the window is open.
    QObject::connect(&store, &CloudUploadHistoryStore::recordsChanged, view,
                     [view, &store] { view->setRecords(store.records()); });
    // The view is the context object of these connections, so Qt drops them when it is destroyed
    // and no callback runs on a dead view.
    QObject::connect(&ThemeManager::shared(), &ThemeManager::systemAppearanceChanged, view,
                     &CloudUploadHistoryView::restyle);
    QObject::connect(&ThemeManager::shared(), &ThemeManager::preferredAppearanceChanged, view,
                     &CloudUploadHistoryView::restyle);
    QObject::connect(&UserDefaults::standard(), &UserDefaults::valueChanged, view,
                     [view](const QString& key) {
                         // valueChanged passes the key that changed; other preferences must not
                         // cause a restyle.
                         if (key == HistorySettings::backgroundStyle.name())
                             view->restyle();
                     });
    return view;
}

} // namespace

void CloudUploadHistoryWiring::install(KeyEventMonitor* escapeMonitor) {
    CloudUploadHistoryWindowController::Dependencies deps;
    deps.defaults = &UserDefaults::standard();
    deps.escapeMonitor = escapeMonitor;
    deps.reduceMotion = [] { return DesktopMotion::reducesMotion(); };
    deps.makeView = makeView;
    // Passes qApp, so install has to run after the QApplication is created.
    auto* controller = new CloudUploadHistoryWindowController(std::move(deps), qApp);
    CloudUploadHistoryWindowController::setShared(controller);
    AppTeardown::deleteAtExit(controller);
}
