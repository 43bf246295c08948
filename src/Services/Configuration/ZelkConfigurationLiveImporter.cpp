/*
 * Watches the configuration file through QFileSystemWatcher and applies its text once changes have
 * stopped. Each watcher signal renews the watch list and restarts a single-shot timer, whose
 * timeout runs applyNow. That step compares the text's signature with those last applied, written
 * or refused, and goes no further with a text it has already met. The coordinator hears when an
 * import starts, ends, fails or succeeds, so its view of the settings can follow the file.
 */
#include "ZelkConfigurationLiveImporter.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "ZelkConfigurationService.h"
#include "ZelkConfigurationSyncCoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

ZelkConfigurationLiveImporter::ZelkConfigurationLiveImporter(ZelkConfigurationService& service,
                                                             ZelkConfigurationSyncCoordinator& coordinator,
                                                             std::chrono::milliseconds quietInterval,
                                                             QObject* parent)
    : QObject(parent), m_service(service), m_coordinator(coordinator) {
    // Restarting a single-shot timer joins a burst of signals: with 300 ms, signals at 0, 100 and
    // 250 ms lead to one applyNow at about 550 ms.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietInterval);
    connect(&m_quiet, &QTimer::timeout, this, [this] { applyNow(); });
}

ZelkConfigurationLiveImporter::~ZelkConfigurationLiveImporter() = default;

void ZelkConfigurationLiveImporter::start() {
    if (m_watcher)
        return;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { noteChange(); });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { noteChange(); });
    // A new watcher has no paths, so no signal could arrive without this call. The file itself is
    // not read here.
    rewatch();
}

void ZelkConfigurationLiveImporter::stop() {
    // Stopping the timer first drops a change still waiting for quiet. The pointer must become
    // null after the delete, because start, rewatch and isStarted all test it.
    m_quiet.stop();
    delete m_watcher;
    m_watcher = nullptr;
}

QStringList ZelkConfigurationLiveImporter::watchedPaths() const {
    return m_watcher ? m_watcher->directories() + m_watcher->files() : QStringList();
}

void ZelkConfigurationLiveImporter::noteChange() {
    // A rename drops the watch of the file: take it up again at once, then wait for quiet.
    rewatch();
    m_quiet.start();
}

void ZelkConfigurationLiveImporter::rewatch() {
    if (!m_watcher)
        return;
    const QString file = m_service.resolvedConfigFileURL().toLocalFile();
    const QFileInfo info(file);
    QStringList wanted{info.absolutePath()};
    if (info.exists())
        wanted << file;
    // Saving through a link changes the target and leaves the link's own folder untouched, so both
    // the target and its folder are watched as well.
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            wanted << target << QFileInfo(target).absolutePath();
    }
    // The watcher cannot take a missing path; creating the folder lets a file that appears later
    // be noticed.
    QDir().mkpath(info.absolutePath());
    const QStringList current = watchedPaths();
    for (const QString& path : current)
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    // A file that vanishes in the middle of a save is skipped here, and the folder's watch reports
    // its return.
    for (const QString& path : wanted)
        if (!current.contains(path) && QFileInfo(path).exists())
            m_watcher->addPath(path);
}

std::optional<ZelkConfigurationAutoImportResult> ZelkConfigurationLiveImporter::applyNow() {
    using S = ZelkConfigurationAutoImportStatus;
    // Rearming the timer tries again one interval later instead of losing the edit.
    if (m_service.isReplacingManagedConfig()) {
        m_quiet.start();
        return std::nullopt;
    }
    const QUrl url = m_service.resolvedConfigFileURL();
    const LogContext fileContext{{QStringLiteral("file"), url.toLocalFile()}};
    const auto text = m_service.readConfigFile(url);
    if (!text) {
        const ZelkConfigurationAutoImportResult result{S::failed, url, std::nullopt,
                                                       text.error().localizedDescription()};
        LogContext context = fileContext;
        context.insert(QStringLiteral("error"), *result.errorMessage);
        logWarning(DiagnosticLogCategory::preferences,
                   QStringLiteral("TOML configuration live import failed"), context);
        m_coordinator.noteFileImportFailed(*result.errorMessage);
        Q_EMIT refused(result);
        return result;
    }
    // The read succeeded but gave no text, which is not a failure: nothing is logged or emitted.
    if (!*text)
        return std::nullopt;
    const QString signature = ZelkConfigurationAutoImporter::contentSignature(**text);
    if (signature == m_service.lastAppliedSignature() || signature == m_service.lastWrittenSignature() ||
        signature == m_lastRefusedSignature)
        return std::nullopt;

    // Launch at login and the update switches ask for a sync of their own; inside an import
    // those requests count as the import's defaults changes.
    m_coordinator.setImportingFromFile(true);
    ZelkConfigurationImportResult imported = m_service.importTOML(**text);
    m_coordinator.setImportingFromFile(false);

    if (imported.hasErrors()) {
        // Remembered so that further signals for the same bad text do not repeat the warning. A
        // failed read stores no signature and is reported each time.
        m_lastRefusedSignature = signature;
        const ZelkConfigurationAutoImportResult result{S::failed, url, imported, std::nullopt};
        const QString first = imported.issues.first().message;
        LogContext context = fileContext;
        context.insert(QStringLiteral("errors"), QString::number(result.errorCount()));
        context.insert(QStringLiteral("issue"), first);
        logWarning(DiagnosticLogCategory::preferences,
                   QStringLiteral("TOML configuration live import failed"), context);
        m_coordinator.noteFileImportFailed(first);
        Q_EMIT refused(result);
        return result;
    }
    // Once a valid text has been applied, the earlier bad one is reported again if it comes back.
    m_lastRefusedSignature.reset();
    ZelkConfigurationAutoImporter::markCurrentFileApplied(**text, m_service.defaults());
    // The file now stands for these settings; its comments stay until a real change.
    m_coordinator.noteSettingsAppliedFromFile(
        ZelkConfigurationAutoImporter::contentSignature(m_service.exportTOML()));
    const ZelkConfigurationAutoImportResult result{S::applied, url, imported, std::nullopt};
    LogContext context = fileContext;
    context.insert(QStringLiteral("changes"), QString::number(result.appliedChangeCount()));
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("TOML configuration live import applied"),
            context);
    Q_EMIT applied(result);
    return result;
}
