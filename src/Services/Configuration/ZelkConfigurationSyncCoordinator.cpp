/*
 * Keeps the managed configuration file in step with the settings by turning bursts of changes into
 * single, delayed syncs. A change arms the clock, the clock's firing checks a signature of the
 * exported settings, and only a real difference leads to a background sync; direct and confirmed
 * syncs skip the wait. Each sync takes a rising sequence number, and a result older than the
 * latest recorded one may not touch the status. A change arriving during a sync sets a flag, and
 * the last sync to finish turns it into a new schedule. Change notifications lead to syncs only
 * between start and stop.
 */
#include "ZelkConfigurationSyncCoordinator.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "ZelkConfigurationAutoImporter.h"
#include "ZelkConfigurationService.h"

#include <QCoroTask>
#include <QTimer>

// The switch has no default, so a compiler can warn when an enumerator is added without a text.
// The return after it covers values outside the enumeration.
QString toRaw(ZelkConfigurationSyncCoordinator::Reason reason) {
    using R = ZelkConfigurationSyncCoordinator::Reason;
    switch (reason) {
    case R::appLaunch:
        return QStringLiteral("appLaunch");
    case R::appTerminate:
        return QStringLiteral("appTerminate");
    case R::defaultsChanged:
        return QStringLiteral("defaultsChanged");
    case R::explicitChange:
        return QStringLiteral("explicitChange");
    case R::manual:
        return QStringLiteral("manual");
    case R::openConfig:
        return QStringLiteral("openConfig");
    }
    return {};
}

QString toRaw(ZelkConfigurationSyncStatus status) {
    switch (status) {
    case ZelkConfigurationSyncStatus::alreadyCurrent:
        return QStringLiteral("alreadyCurrent");
    case ZelkConfigurationSyncStatus::synced:
        return QStringLiteral("synced");
    case ZelkConfigurationSyncStatus::needsConfirmation:
        return QStringLiteral("needsConfirmation");
    case ZelkConfigurationSyncStatus::permissionRequired:
        return QStringLiteral("permissionRequired");
    }
    return {};
}

namespace {

// Holds one callback at a time over a single-shot timer. The timer counts as inactive once it has
// fired, so isArmed is already false while the callback runs.
class SystemSyncClock : public ZelkConfigurationSyncClock {
public:
    SystemSyncClock() { m_timer.setSingleShot(true); }
    void arm(std::chrono::milliseconds interval, std::function<void()> fire) override {
        m_timer.stop();
        // Without this, the callback of the previous arm would stay connected and both would run
        // on the next timeout.
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fire));
        m_timer.start(interval);
    }
    void cancel() override {
        m_timer.stop();
        QObject::disconnect(m_connection);
    }
    bool isArmed() const override { return m_timer.isActive(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

// The error kind's numeric value becomes the diagnostic code, so reordering that enumeration
// changes the codes in the log.
DiagnosticError diagnosticError(const ZelkConfigurationFileError& error) {
    return DiagnosticError(QStringLiteral("ZelkConfigurationFileError"), static_cast<qint64>(error.kind),
                           error.localizedDescription());
}

} // namespace

std::unique_ptr<ZelkConfigurationSyncClock> ZelkConfigurationSyncClock::system() {
    return std::make_unique<SystemSyncClock>();
}

// A negative interval becomes zero, and a null clock is replaced by the timer-based one. The file
// work and the signature come in as functions, so the scheduling logic never touches the service
// directly.
ZelkConfigurationSyncCoordinator::ZelkConfigurationSyncCoordinator(
    UserDefaults& defaults, std::chrono::milliseconds debounceInterval, SyncOperation syncManagedConfigIfSafe,
    BackgroundSyncOperation syncManagedConfigIfSafeInBackground, ConfirmedSyncOperation syncCurrentSettings,
    SignatureOperation currentSettingsSignature, std::unique_ptr<ZelkConfigurationSyncClock> clock,
    QObject* parent)
    : QObject(parent), m_defaults(defaults),
      m_debounceInterval(std::max(debounceInterval, std::chrono::milliseconds(0))),
      m_syncManagedConfigIfSafe(std::move(syncManagedConfigIfSafe)),
      m_syncManagedConfigIfSafeInBackground(std::move(syncManagedConfigIfSafeInBackground)),
      m_syncCurrentSettings(std::move(syncCurrentSettings)),
      m_currentSettingsSignature(std::move(currentSettingsSignature)),
      m_clock(clock ? std::move(clock) : ZelkConfigurationSyncClock::system()) {}

// The lambdas capture the service by reference, so it must outlive this coordinator. The signature
// is taken from the exported text, which is why a setting the export leaves out does not change
// it.
ZelkConfigurationSyncCoordinator::ZelkConfigurationSyncCoordinator(
    ZelkConfigurationService& service, std::chrono::milliseconds debounceInterval,
    std::unique_ptr<ZelkConfigurationSyncClock> clock, QObject* parent)
    : ZelkConfigurationSyncCoordinator(
          service.defaults(), debounceInterval, [&service] { return service.syncManagedConfigIfSafe(); },
          [&service] { return service.syncManagedConfigIfSafeInBackground(); },
          [&service](const std::optional<QUrl>& url, const std::optional<QString>& expected) {
              return service.syncManagedConfigToCurrentSettingsIfUnchanged(url, expected);
          },
          [&service] { return ZelkConfigurationAutoImporter::contentSignature(service.exportTOML()); },
          std::move(clock), parent) {}

// A background sync may still be suspended at this point; clearing the flag tells it not to touch
// this object when it resumes.
ZelkConfigurationSyncCoordinator::~ZelkConfigurationSyncCoordinator() {
    *m_alive = false;
}

// Created on first use and never deleted, so the destructor does not run at exit and a pending
// sync has to be flushed explicitly.
ZelkConfigurationSyncCoordinator& ZelkConfigurationSyncCoordinator::shared() {
    static ZelkConfigurationSyncCoordinator* coordinator =
        new ZelkConfigurationSyncCoordinator(ZelkConfigurationService::shared());
    return *coordinator;
}

// An equal status emits nothing, so listeners hear of changes only.
void ZelkConfigurationSyncCoordinator::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = std::move(status);
    Q_EMIT statusChanged(m_status);
}

// A second call returns early; otherwise each change would be delivered twice. The connection is
// queued, so scheduling happens from the event loop after the code that changed the setting has
// returned.
void ZelkConfigurationSyncCoordinator::start() {
    if (m_isStarted)
        return;
    m_isStarted = true;
    // Every key counts, also ours that the file does not carry: the signature check below keeps
    // those from rewriting the file.
    m_defaultsObserver = connect(
        &m_defaults, &UserDefaults::valueChanged, this,
        [this](const QString&) { scheduleSync(Reason::defaultsChanged); }, Qt::QueuedConnection);
}

void ZelkConfigurationSyncCoordinator::stop() {
    m_clock->cancel();
    disconnect(m_defaultsObserver);
    m_defaultsObserver = {};
    // A queued notification posted before the disconnect can still arrive; this flag makes
    // scheduleSync ignore it.
    m_isStarted = false;
    m_activeSyncCount = 0;
    m_needsFollowUpSync = false;
    // Outdates syncs still running. If one holds sequence 5, this raises the mark to 6, and its
    // late result fails the comparison instead of replacing the idle status.
    m_latestStatusSequence = ++m_nextSyncSequence;
    setStatus(Status::of(Status::Kind::idle));
}

// Restarts the wait on each call, so a burst gives one sync: with an interval of 500 ms, changes
// at 0 and 300 ms fire once, at 800 ms.
void ZelkConfigurationSyncCoordinator::scheduleSync(Reason reason) {
    if (!m_isStarted)
        return;
    // During an import the change comes from the file, so it must pass the signature checks and
    // may not count as a user's request.
    if (m_importingFromFile)
        reason = Reason::defaultsChanged;
    // Once the user asks for a sync or the settings move on from those the refused file met, a
    // conflict says more than the refusal.
    if (m_refusal && refusalIsOutdated(reason))
        m_refusal.reset();
    if (m_activeSyncCount > 0) {
        // The reason is dropped here; finishSyncing schedules the follow-up as defaultsChanged.
        m_needsFollowUpSync = true;
        return;
    }
    m_clock->cancel();
    setStatus(Status::of(Status::Kind::scheduled));
    m_clock->arm(m_debounceInterval, [this, reason] { debounceFired(reason); });
}

bool ZelkConfigurationSyncCoordinator::refusalIsOutdated(Reason reason) const {
    switch (reason) {
    case Reason::appLaunch:
    case Reason::appTerminate:
        return false;
    // A notification alone proves little, as the key may not be in the export. Only a signature
    // other than the one stored with the refusal shows that the settings moved on.
    case Reason::defaultsChanged:
        return m_currentSettingsSignature() != m_refusalSettingsSignature;
    case Reason::explicitChange:
    case Reason::manual:
    case Reason::openConfig:
        return true;
    }
    return true;
}

void ZelkConfigurationSyncCoordinator::debounceFired(Reason reason) {
    if (!m_isStarted)
        return;
    if (m_isPresenting && m_isPresenting()) {
        // No file work while the user selects an area; the wait starts over.
        scheduleSync(reason);
        return;
    }
    // Settings already tried, even with a conflict as the outcome, are not tried again for a mere
    // notification. Other reasons skip this test and always reach the file.
    if (reason == Reason::defaultsChanged && m_lastAttemptedSettingsSignature &&
        m_currentSettingsSignature() == *m_lastAttemptedSettingsSignature) {
        if (m_status.kind == Status::Kind::scheduled)
            setStatus(Status::of(Status::Kind::idle));
        return;
    }
    // Only failures are handled here, since takeResult has already set the status and logged a
    // success.
    QCoro::connect(syncNowInBackground(reason), this, [](const Result<ZelkConfigurationSyncResult>& result) {
        if (!result)
            DiagnosticLogger::shared().logError(DiagnosticLogCategory::preferences,
                                                diagnosticError(result.error()),
                                                QStringLiteral("TOML configuration background sync failed"));
    });
}

bool ZelkConfigurationSyncCoordinator::hasPendingSync() const {
    return m_clock->isArmed() || isSyncing() || m_needsFollowUpSync;
}

// Only a scheduled status goes back to idle; a failure or conflict on display stays.
void ZelkConfigurationSyncCoordinator::cancelPendingSync() {
    m_clock->cancel();
    if (m_status.kind == Status::Kind::scheduled && !isSyncing())
        setStatus(Status::of(Status::Kind::idle));
}

// Must be paired with one finishSyncing call, or the count stays above zero and later changes only
// set the follow-up flag.
qint64 ZelkConfigurationSyncCoordinator::beginSync() {
    ++m_activeSyncCount;
    ++m_nextSyncSequence;
    setStatus(Status::of(Status::Kind::syncing));
    return m_nextSyncSequence;
}

ZelkConfigurationSyncCoordinator::Result<ZelkConfigurationSyncResult>
ZelkConfigurationSyncCoordinator::syncNow(Reason reason) {
    cancelPendingSync();
    const qint64 sequence = beginSync();
    return takeResult(m_syncManagedConfigIfSafe(), sequence, reason);
}

// Shared ending of direct and background syncs. The status is updated before finishSyncing,
// because a follow-up scheduled there sets its own status, which must come last.
ZelkConfigurationSyncCoordinator::Result<ZelkConfigurationSyncResult>
ZelkConfigurationSyncCoordinator::takeResult(Result<ZelkConfigurationSyncResult> result, qint64 sequence,
                                             Reason reason) {
    if (!result) {
        updateFailureStatus(result.error(), sequence);
        finishSyncing(std::nullopt);
        return result;
    }
    updateStatus(*result, sequence);
    log(*result, reason);
    finishSyncing(*result);
    return result;
}

QCoro::Task<ZelkConfigurationSyncCoordinator::Result<ZelkConfigurationSyncResult>>
ZelkConfigurationSyncCoordinator::syncNowInBackground(Reason reason) {
    cancelPendingSync();
    const qint64 sequence = beginSync();
    // Taken before the wait because this object may be destroyed during it. After resuming, no
    // member may be used until the flag has been checked. The task starts eagerly, so the sync is
    // already counted when the caller gets the task back.
    const std::weak_ptr<bool> alive = m_alive;
    auto job = m_syncManagedConfigIfSafeInBackground();
    Result<ZelkConfigurationSyncResult> result = co_await job;
    if (alive.expired() || !*alive.lock())
        co_return result;
    co_return takeResult(std::move(result), sequence, reason);
}

// Runs the sync at once on the calling thread instead of waiting for the clock. Nullopt means
// nothing was pending, which is distinct from a sync that failed.
std::optional<ZelkConfigurationSyncCoordinator::Result<ZelkConfigurationSyncResult>>
ZelkConfigurationSyncCoordinator::flushPendingSync(Reason reason) {
    if (!hasPendingSync())
        return std::nullopt;
    return syncNow(reason);
}

void ZelkConfigurationSyncCoordinator::updateStatus(const ZelkConfigurationSyncResult& result,
                                                    qint64 sequence) {
    // Say background sync 3 is overtaken by direct sync 4: when 3 returns, 3 < 4 and its status
    // and signature are dropped. An equal number passes.
    if (sequence < m_latestStatusSequence)
        return;
    m_latestStatusSequence = sequence;
    m_lastAttemptedSettingsSignature = result.exportedSettingsSignature;
    switch (result.status) {
    case ZelkConfigurationSyncStatus::alreadyCurrent:
        m_refusal.reset();
        setStatus({Status::Kind::upToDate, m_clock->now(), {}, {}});
        break;
    case ZelkConfigurationSyncStatus::synced:
        m_refusal.reset();
        setStatus({Status::Kind::synced, m_clock->now(), {}, {}});
        break;
    case ZelkConfigurationSyncStatus::needsConfirmation:
        // A refused file differs from the settings by its nature: why it was refused says more.
        if (m_refusal)
            setStatus({Status::Kind::failed, {}, {}, *m_refusal});
        else
            setStatus({Status::Kind::conflict, {}, result.fileURL, {}});
        break;
    case ZelkConfigurationSyncStatus::permissionRequired:
        setStatus(Status::of(Status::Kind::needsPermission));
        break;
    }
}

// Leaves the last attempted signature alone, so a failed attempt does not mark the current
// settings as tried.
void ZelkConfigurationSyncCoordinator::updateFailureStatus(const ZelkConfigurationFileError& error,
                                                           qint64 sequence) {
    if (sequence < m_latestStatusSequence)
        return;
    m_latestStatusSequence = sequence;
    setStatus({Status::Kind::failed, {}, {}, error.localizedDescription()});
}

void ZelkConfigurationSyncCoordinator::finishSyncing(
    const std::optional<ZelkConfigurationSyncResult>& result) {
    // stop may have reset the count while a sync was running, so its late finish must not push it
    // below zero.
    m_activeSyncCount = std::max<qint64>(0, m_activeSyncCount - 1);
    // With two syncs active, the first to finish goes from 2 to 1 and leaves the flag for the
    // second.
    if (m_activeSyncCount > 0 || !m_needsFollowUpSync)
        return;
    m_needsFollowUpSync = false;
    // The finished sync already covered the latest settings, so no follow-up is needed. Without a
    // result or signature this cannot be shown, and the follow-up is scheduled.
    if (result && result->exportedSettingsSignature &&
        *result->exportedSettingsSignature == m_currentSettingsSignature())
        return;
    scheduleSync(Reason::defaultsChanged);
}

void ZelkConfigurationSyncCoordinator::log(const ZelkConfigurationSyncResult& result, Reason reason) {
    logDebug(DiagnosticLogCategory::preferences, QStringLiteral("TOML configuration sync checked"),
             LogContext{{QStringLiteral("reason"), toRaw(reason)},
                        {QStringLiteral("status"), toRaw(result.status)},
                        {QStringLiteral("file"), result.fileURL.toLocalFile()}});
}

ZelkConfigurationSyncCoordinator::Result<QUrl>
ZelkConfigurationSyncCoordinator::syncCurrentSettingsAfterConfirmation(
    const std::optional<QUrl>& url, const std::optional<QString>& expected) {
    cancelPendingSync();
    const qint64 sequence = beginSync();
    const Result<QUrl> written = m_syncCurrentSettings(url, expected);
    if (!written) {
        updateFailureStatus(written.error(), sequence);
        finishSyncing(std::nullopt);
        return written;
    }
    // Read after the write, so it describes the settings as they stand once the file is written.
    const QString signature = m_currentSettingsSignature();
    const ZelkConfigurationSyncResult result{ZelkConfigurationSyncStatus::synced, *written, std::nullopt,
                                             signature};
    // Set here as well because updateStatus returns before storing it when the sequence is
    // outdated.
    m_lastAttemptedSettingsSignature = signature;
    updateStatus(result, sequence);
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("TOML configuration sync confirmed"),
            LogContext{{QStringLiteral("file"), written->toLocalFile()}});
    finishSyncing(result);
    return written;
}

// Change notifications from the import then find a matching signature when the clock fires, and
// the file is not written back.
void ZelkConfigurationSyncCoordinator::noteSettingsAppliedFromFile(const QString& exportedSettingsSignature) {
    m_lastAttemptedSettingsSignature = exportedSettingsSignature;
    m_refusal.reset();
}

void ZelkConfigurationSyncCoordinator::noteFileImportFailed(const QString& message) {
    // A change that waits for its sync came after the edit: its sync's answer says more then.
    if (hasPendingSync()) {
        m_refusal.reset();
    } else {
        // Kept beyond the status below, so that a later needsConfirmation result shows this
        // message instead of a conflict.
        m_refusal = message;
        m_refusalSettingsSignature = m_currentSettingsSignature();
    }
    // Outranks syncs already running, so their late results cannot hide the failure; the next sync
    // gets a higher number and can replace it.
    m_latestStatusSequence = ++m_nextSyncSequence;
    setStatus({Status::Kind::failed, {}, {}, message});
}
