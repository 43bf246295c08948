/*
 * Takes the application from process start to a running coordinator through two awaited gates, the
 * storage migration and then the database. Either gate may ask the person what to do and go round
 * again until it passes or the person quits; only when both pass does finishLaunching create the
 * coordinator. Requests that come too early wait in member queues: URLs until the coordinator
 * exists, files and desktop actions until m_didFinishLaunching is set. finishLaunching empties
 * these queues once the coordinator has started.
 */
#include "AppDelegate.h"
#include "DockMenuDispatch.h"

#include "AppCoordinator.h"
#include "DeepLinkTargets.h"
#include "Features/VideoEditor/Managers/VideoEditorFileTypes.h"
#include "LaunchServices.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Common.h"

namespace {

const QString kAppName = QStringLiteral("Zelk Rovozizoro");

// The note tells how the previous round ended; it is empty on the first round and then left out
// with its blank line.
QString migrationInformative(const QString& error, const QString& note) {
    QString text = QStringLiteral(
        "Zelk Rovozizoro needs to move data from the old sandboxed storage before opening the unsandboxed "
        "version.\n\nNo new database was opened yet, so your existing data has not been "
        "replaced.\n\nError:\n");
    text += error;
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    text += QStringLiteral(
        "\n\nTry again if the error is temporary. Start Fresh launches Zelk Rovozizoro with "
        "default settings \u2014 your old data stays in the sandbox container and is not deleted.");
    return text;
}

QString databaseInformative(const QString& path, const QString& error, const QString& note) {
    QString text = QStringLiteral("Zelk Rovozizoro needs this database for capture history and cloud upload "
                                  "records.\n\nDatabase:\n") +
                   path + QStringLiteral("\n\nError:\n") + error;
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    text +=
        QStringLiteral("\n\nTry a repair first. Reset starts with an empty database after moving the current "
                       "database files into a recovery folder.");
    return text;
}

} // namespace

AppDelegate::AppDelegate(Dependencies deps) : m_deps(std::move(deps)) {}

// Defined here, where AppCoordinator is a complete type: the header only forward-declares it, and
// the unique_ptr member cannot delete an incomplete type.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(std::function<void()> launched) {
    // With no provider set the launch goes ahead. A policy that declines ends it here: no gate
    // runs and `launched` is not called.
    if (m_deps.launchPolicyProvider && !m_deps.launchPolicyProvider().shouldStartInteractiveApplication())
        return;
    // Runs on by itself once a gate's question is answered; at once when none is asked.
    [[maybe_unused]] auto launching = launchThroughGates(std::move(launched));
}

// `launched` is taken by value so that it lives in the coroutine frame; a reference could dangle
// once a gate suspends and the caller has returned.
QCoro::Task<void> AppDelegate::launchThroughGates(std::function<void()> launched) {
    // A gate's wait lets the end of the process come first (a signal during the start): the launch
    // then goes no further, and asks nothing of a process that is ending.
    const auto ending = [] { return AppTermination::shared().isCertain(); };
    // The order matters: the migration's dialog says that no new database was opened yet, which
    // holds only while the database gate comes second.
    auto migrating = runStorageMigrationGate();
    const bool migrated = co_await migrating;
    if (!migrated || ending())
        co_return;
    auto opening = runDatabaseGate();
    const bool opened = co_await opening;
    if (!opened || ending())
        co_return;
    finishLaunching();
    // Called last, with m_didFinishLaunching set, so calls that are dropped before then, such as
    // showSettingsAfterRelaunch, take effect from here.
    if (launched)
        launched();
}

void AppDelegate::finishLaunching() {
    m_deps.services->cleanupOrphanedTemporaryCaptures();
    m_coordinator = m_deps.makeCoordinator();

    // Only a stored Boolean false hides the application from the task bar.
    if (ApplicationActivation::showDock.readExactly(*m_deps.defaults) && m_deps.setDockIconVisible)
        m_deps.setDockIconVisible(true);

    m_coordinator->applicationDidFinishLaunching();
    // Set only after the coordinator's own launch has returned: files and desktop actions that
    // arrive during that call are still queued, and the loops below pick them up.
    m_didFinishLaunching = true;

    // Each queue is emptied into a local list before its loop, so a handler that leads back into
    // this class cannot change the list being walked. Replay goes by kind (URLs, files, desktop
    // actions); order of arrival is kept only within a kind.
    const QList<QUrl> urls = std::exchange(m_pendingDeepLinkUrls, {});
    for (const QUrl& url : urls)
        m_coordinator->handleDeepLink(url);
    const QList<QUrl> files = std::exchange(m_pendingOpenFileUrls, {});
    for (const QUrl& file : files)
        openFile(file);
    const QList<DockMenuAction> dock = std::exchange(m_pendingDockActions, {});
    for (DockMenuAction action : dock)
        performDockMenuAction(action, m_coordinator->targets());
}

// Each `continue` runs the migration itself again, even after Cancel in the second dialog, so the
// next dialog shows the error of a fresh attempt.
QCoro::Task<bool> AppDelegate::runStorageMigrationGate() {
    QString note;
    for (;;) {
        const auto result = m_deps.services->runStorageMigration();
        if (result) {
            // The outer result says that nothing failed; the optional inside it may still be
            // empty. Only a migration that was performed is logged, but the gate passes either
            // way.
            if (*result && (*result)->performed) {
                const SandboxMigrationOutcome& o = **result;
                logInfo(
                    DiagnosticLogCategory::lifecycle, QStringLiteral("Sandbox-off data migration completed"),
                    LogContext{
                        {QStringLiteral("appSupportCopied"), QString::number(o.appSupportCopied)},
                        {QStringLiteral("appSupportSkipped"), QString::number(o.appSupportSkipped)},
                        {QStringLiteral("appSupportErrorSkipped"), QString::number(o.appSupportErrorSkipped)},
                        {QStringLiteral("preferencesImported"), QString::number(o.preferencesImported)},
                        {QStringLiteral("preferencesSkipped"), QString::number(o.preferencesSkipped)},
                        {QStringLiteral("logsCopied"), QString::number(o.logsCopied)}});
            }
            co_return true;
        }
        // Refers into `result`, which stays in the coroutine frame until this round ends, so it is
        // valid across both waits below.
        const QString& error = result.error();
        auto askingChoice = m_deps.dialogs->runCritical(
            QStringLiteral("Zelk Rovozizoro could not migrate your existing data."),
            migrationInformative(error, note),
            {QStringLiteral("Try Again"), QStringLiteral("Start Fresh\u2026"),
             QStringLiteral("Quit Zelk Rovozizoro")},
            true);
        const int choice = co_await askingChoice;
        // The choice is an index into the button list: 0 tries again, 1 starts fresh, and any
        // other value falls through to the quit at the end of the loop.
        if (choice == 0) {
            note = QStringLiteral(
                "Previous attempt also failed. If this keeps happening, Start Fresh will let you use "
                "Zelk Rovozizoro without old data.");
            continue;
        }
        if (choice == 1) {
            QString identifier = m_deps.bundleIdentifier ? m_deps.bundleIdentifier() : QString();
            if (identifier.isEmpty())
                identifier = QStringLiteral("com.zelk.screenshot");
            auto askingConfirm = m_deps.dialogs->runCritical(
                QStringLiteral("Start Fresh Without Old Data?"),
                QStringLiteral(
                    "Zelk Rovozizoro will launch with default settings and an empty capture history.\n\n"
                    "Your old data remains in the sandbox container and is not deleted. You can access it "
                    "manually at:\n~/Library/Containers/") +
                    identifier + QStringLiteral("\n\nCurrent error:\n") + error,
                {QStringLiteral("Start Fresh"), QStringLiteral("Cancel")}, false);
            const int confirm = co_await askingConfirm;
            // Anything but the first button counts as Cancel; the note is cleared so that the next
            // dialog carries no remark from an earlier round.
            if (confirm != 0) {
                note.clear();
                continue;
            }
            // The skip has to be recorded before the gate passes. If that fails, the reason goes
            // into the note and the round starts over.
            const auto skipped = m_deps.services->skipStorageMigration();
            if (!skipped) {
                note = QStringLiteral("Could not mark migration as skipped: ") + skipped.error();
                continue;
            }
            logWarning(DiagnosticLogCategory::lifecycle,
                       QStringLiteral("Sandbox-off data migration skipped by user (Start Fresh)"));
            co_return true;
        }
        // The false result is what stops launchThroughGates, with or without a terminate callback.
        if (m_deps.terminate)
            m_deps.terminate();
        co_return false;
    }
}

// Unlike in the migration gate, `continue` here only asks again; nothing is retried until the
// person picks repair or reset. So error and note live outside the loop and carry the last failure
// into the next dialog.
QCoro::Task<bool> AppDelegate::runDatabaseGate() {
    auto prepared = m_deps.services->prepareDatabase();
    if (prepared)
        co_return true;
    QString error = prepared.error();
    QString note;
    const QString path = m_deps.services->databasePath();
    if (m_deps.services->databaseModuleUnavailable()) {
        // The files are not at fault: a reset would move a healthy history away and still fail.
        logErrorMessage(DiagnosticLogCategory::lifecycle,
                        QStringLiteral("Database module unavailable; installation incomplete"));
        auto informing = m_deps.dialogs->runCritical(
            QStringLiteral("The installation of Zelk Rovozizoro is incomplete."),
            QStringLiteral("Zelk Rovozizoro could not load the part it needs to open its database, so it "
                           "cannot start. The database was left as it is.\n\nDatabase:\n") +
                path + QStringLiteral("\n\nError:\n") + error +
                QStringLiteral("\n\nInstall Zelk Rovozizoro again, or start it from the folder it was "
                               "installed or built in."),
            {QStringLiteral("Quit Zelk Rovozizoro")}, true);
        // There is one button, so the answer is not read; the wait keeps the quit from coming
        // before the dialog is answered.
        co_await informing;
        if (m_deps.terminate)
            m_deps.terminate();
        co_return false;
    }
    for (;;) {
        auto askingChoice =
            m_deps.dialogs->runCritical(QStringLiteral("Zelk Rovozizoro could not open its database."),
                                        databaseInformative(path, error, note),
                                        {QStringLiteral("Try Repair"), QStringLiteral("Reset Database..."),
                                         QStringLiteral("Quit Zelk Rovozizoro")},
                                        true);
        const int choice = co_await askingChoice;
        if (choice == 0) {
            const auto repaired = m_deps.services->attemptDatabaseRepair();
            if (repaired)
                co_return true;
            error = repaired.error();
            note = QStringLiteral(
                "Repair did not succeed. You can reset the database after backing up the current "
                "files, or quit Zelk Rovozizoro.");
            continue;
        }
        if (choice == 1) {
            auto askingConfirm = m_deps.dialogs->runCritical(
                QStringLiteral("Reset Zelk Rovozizoro Database?"),
                QStringLiteral(
                    "Zelk Rovozizoro will move the current database files into a recovery folder, then "
                    "create a new empty database.\n\nThis resets capture history and cloud upload history "
                    "inside Zelk Rovozizoro. Capture files on disk and cloud files are not deleted.\n\n"
                    "Database:\n") +
                    path + QStringLiteral("\n\nCurrent error:\n") + error,
                {QStringLiteral("Reset Database"), QStringLiteral("Cancel")}, false);
            const int confirm = co_await askingConfirm;
            if (confirm != 0) {
                note.clear();
                continue;
            }
            // Two steps that can fail separately: the old files are moved aside, then a new
            // database is opened. The archive path, if there is one, is logged only after both
            // have worked.
            const auto archive = m_deps.services->resetDatabaseFiles();
            if (!archive) {
                error = archive.error();
                note = QStringLiteral("Reset failed before Zelk Rovozizoro could create a fresh database.");
                continue;
            }
            const auto retried = m_deps.services->retryDatabaseInitialization();
            // If opening failed with A and this retry fails with B, the next dialog shows B, with
            // a note that the old files have already been moved.
            if (!retried) {
                error = retried.error();
                note = QStringLiteral(
                    "Reset moved the old database files aside, but Zelk Rovozizoro still could not "
                    "create a fresh database.");
                continue;
            }
            if (*archive)
                logWarning(DiagnosticLogCategory::lifecycle, QStringLiteral("Database reset during launch"),
                           LogContext{{QStringLiteral("archive"), **archive}});
            co_return true;
        }
        if (m_deps.terminate)
            m_deps.terminate();
        co_return false;
    }
}

// Strict parsing refuses malformed text, and a relative reference such as "settings/general" is
// refused for its empty scheme. Which scheme it is does not matter here.
void AppDelegate::handleUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Received invalid URL event"));
        return;
    }
    if (m_coordinator)
        m_coordinator->handleDeepLink(url);
    else
        m_pendingDeepLinkUrls.append(url);
}

void AppDelegate::openUrls(const QList<QUrl>& urls) {
    QList<QUrl> files;
    // Of two local files and one web URL, the two files are kept and the count logged below is 2.
    for (const QUrl& u : urls)
        if (u.isLocalFile())
            files.append(u);
    if (files.isEmpty())
        return;
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Received open-file request"),
            LogContext{{QStringLiteral("count"), QString::number(files.size())}});
    if (!m_didFinishLaunching) {
        m_pendingOpenFileUrls.append(files);
        return;
    }
    for (const QUrl& f : files)
        openFile(f);
}

// By the file's content: the annotation editor refuses movies, so a movie opened from a file
// manager goes to the video editor.
void AppDelegate::openFile(const QUrl& url) {
    if (!m_coordinator)
        return;
    const QString path = url.toLocalFile();
    if (VideoEditorFileTypes::isVideoFile(path))
        m_coordinator->targets().openFileInVideoEditor(path);
    else
        m_coordinator->targets().openFileInAnnotation(path);
}

// Without a hasVisibleWindows callback no window counts as visible, so the settings open. Before
// the launch has finished the request is dropped, not queued; the result is true in every case.
bool AppDelegate::applicationShouldHandleReopen() {
    if (m_didFinishLaunching && m_coordinator && !(m_deps.hasVisibleWindows && m_deps.hasVisibleWindows()))
        m_coordinator->targets().openPreferencesWindow(PreferencesTab::general);
    return true;
}

void AppDelegate::showSettingsAfterRelaunch() {
    if (m_didFinishLaunching && m_coordinator)
        m_coordinator->targets().openPreferencesWindow(std::nullopt);
}

void AppDelegate::handleLaunchRequest(const LaunchRequest& request) {
    if (request.isReopen()) {
        applicationShouldHandleReopen();
        return;
    }
    // Said where the person who opened them looks, since a file manager shows no standard error.
    if (!request.unopenedNames.isEmpty())
        AppToastManager::shared().show(
            L10n::Common::fileNameNotUTF8(request.unopenedNames.join(QStringLiteral(", "))),
            AppToastStyle::error, AppToastPosition::bottomCenter, AppToastManager::errorSeconds,
            AppToastVariant::regular, AppToastIconMode::symbol);
    // handleUrl parses its text strictly, so the URL is passed fully encoded, with a space written
    // as %20.
    for (const QUrl& url : request.urls)
        handleUrl(url.toString(QUrl::FullyEncoded));
    for (DockMenuAction action : request.dockActions)
        handleDockMenuAction(action);
    // Gathered first so that one request makes one openUrls call and at most one log entry, with
    // the whole count.
    QList<QUrl> files;
    for (const QString& f : request.files)
        files.append(QUrl::fromLocalFile(f));
    openUrls(files);
}

void AppDelegate::handleDockMenuAction(DockMenuAction action) {
    // A desktop action that starts the application runs once the launch has finished.
    if (!m_didFinishLaunching || !m_coordinator) {
        m_pendingDockActions.append(action);
        return;
    }
    performDockMenuAction(action, m_coordinator->targets());
}

// A quit chosen in a gate's dialog comes before any coordinator exists, so there is nothing to
// stop.
void AppDelegate::applicationWillTerminate() {
    if (m_coordinator)
        m_coordinator->applicationWillTerminate();
}
