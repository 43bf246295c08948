#pragma once

#include "ZelkConfigurationFileError.h"
#include "ZelkConfigurationSyncResult.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class UserDefaults;
class ZelkConfigurationService;

// The debounce timer and the clock of the coordinator; tests drive a manual one.
class ZelkConfigurationSyncClock {
public:
    virtual ~ZelkConfigurationSyncClock() = default;
    // Runs `fire` once after `interval`, replacing any wait that was armed.
    virtual void arm(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isArmed() const = 0;
    virtual QDateTime now() const = 0;

    // A single-shot QTimer and the wall clock.
    static std::unique_ptr<ZelkConfigurationSyncClock> system();
};

// Keeps config.toml following the settings: every change of the defaults domain asks for a sync,
// 1.2 s after the last request the current settings are written, unless the user edited the file
// since it was last applied, which is a conflict. Lives on the main thread.
class ZelkConfigurationSyncCoordinator : public QObject {
    Q_OBJECT
public:
    enum class Reason { appLaunch, appTerminate, defaultsChanged, explicitChange, manual, openConfig };

    struct Status {
        enum class Kind { upToDate, synced, conflict, failed, idle, scheduled, syncing, needsPermission };
        Kind kind = Kind::idle;
        QDateTime date;  // upToDate, synced
        QUrl fileURL;    // conflict
        QString message; // failed

        static Status of(Kind kind) { return {kind, {}, {}, {}}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    template <typename T> using Result = std::expected<T, ZelkConfigurationFileError>;
    using SyncOperation = std::function<Result<ZelkConfigurationSyncResult>()>;
    using BackgroundSyncOperation = std::function<QCoro::Task<Result<ZelkConfigurationSyncResult>>()>;
    using ConfirmedSyncOperation =
        std::function<Result<QUrl>(const std::optional<QUrl>&, const std::optional<QString>&)>;
    using SignatureOperation = std::function<QString()>;

    static constexpr std::chrono::milliseconds defaultDebounceInterval{1200};

    // Observes `defaults` (every key counts) and runs the given operations.
    ZelkConfigurationSyncCoordinator(UserDefaults& defaults, std::chrono::milliseconds debounceInterval,
                                     SyncOperation syncManagedConfigIfSafe,
                                     BackgroundSyncOperation syncManagedConfigIfSafeInBackground,
                                     ConfirmedSyncOperation syncCurrentSettingsAfterConfirmation,
                                     SignatureOperation currentSettingsSignature,
                                     std::unique_ptr<ZelkConfigurationSyncClock> clock = nullptr,
                                     QObject* parent = nullptr);
    // Bound to a service and its defaults domain.
    ZelkConfigurationSyncCoordinator(ZelkConfigurationService& service,
                                     std::chrono::milliseconds debounceInterval = defaultDebounceInterval,
                                     std::unique_ptr<ZelkConfigurationSyncClock> clock = nullptr,
                                     QObject* parent = nullptr);
    ~ZelkConfigurationSyncCoordinator() override;
    static ZelkConfigurationSyncCoordinator& shared();

    // While it answers true (the area-selection overlay is on screen) the debounce starts over.
    void setPresentingCheck(std::function<bool()> isPresenting) { m_isPresenting = std::move(isPresenting); }

    void start();
    void stop();
    bool isStarted() const { return m_isStarted; }
    void scheduleSync(Reason reason);
    Result<ZelkConfigurationSyncResult> syncNow(Reason reason);
    // Runs syncNow when a change is still owed; nothing otherwise.
    std::optional<Result<ZelkConfigurationSyncResult>> flushPendingSync(Reason reason);
    bool hasPendingSync() const;
    Result<QUrl> syncCurrentSettingsAfterConfirmation(const std::optional<QUrl>& url,
                                                      const std::optional<QString>& expectedFileSignature);

    const Status& status() const { return m_status; }
    bool isSyncing() const { return m_activeSyncCount > 0; }
    std::optional<QString> lastAttemptedSettingsSignature() const { return m_lastAttemptedSettingsSignature; }

    // A hand edit was applied while running: the settings it produced are what the file stands
    // for, so the import's own defaults changes do not rewrite the user's file.
    void noteSettingsAppliedFromFile(const QString& exportedSettingsSignature);
    // While set, every request counts as a defaults change, which the signature check filters.
    void setImportingFromFile(bool importing) { m_importingFromFile = importing; }
    // A hand edit was refused: shown as failed with the first issue until the settings change or
    // the user asks for a sync; the launch sync, which finds the file edited, keeps showing it. A
    // sync already waiting when the refusal comes shows its own answer.
    void noteFileImportFailed(const QString& message);

Q_SIGNALS:
    void statusChanged(const ZelkConfigurationSyncCoordinator::Status& status);

private:
    void debounceFired(Reason reason);
    bool refusalIsOutdated(Reason reason) const;
    QCoro::Task<Result<ZelkConfigurationSyncResult>> syncNowInBackground(Reason reason);
    Result<ZelkConfigurationSyncResult> takeResult(Result<ZelkConfigurationSyncResult> result,
                                                   qint64 sequence, Reason reason);
    void cancelPendingSync();
    qint64 beginSync();
    void updateStatus(const ZelkConfigurationSyncResult& result, qint64 sequence);
    void updateFailureStatus(const ZelkConfigurationFileError& error, qint64 sequence);
    void finishSyncing(const std::optional<ZelkConfigurationSyncResult>& result);
    void log(const ZelkConfigurationSyncResult& result, Reason reason);
    void setStatus(Status status);

    UserDefaults& m_defaults;
    std::chrono::milliseconds m_debounceInterval;
    SyncOperation m_syncManagedConfigIfSafe;
    BackgroundSyncOperation m_syncManagedConfigIfSafeInBackground;
    ConfirmedSyncOperation m_syncCurrentSettings;
    SignatureOperation m_currentSettingsSignature;
    std::unique_ptr<ZelkConfigurationSyncClock> m_clock;
    std::function<bool()> m_isPresenting;

    Status m_status;
    QMetaObject::Connection m_defaultsObserver;
    bool m_isStarted = false;
    qint64 m_activeSyncCount = 0;
    bool m_needsFollowUpSync = false;
    bool m_importingFromFile = false;
    std::optional<QString> m_lastAttemptedSettingsSignature;
    std::optional<QString> m_refusal;   // the first issue of the refused file
    QString m_refusalSettingsSignature; // the settings the refused file met
    qint64 m_nextSyncSequence = 0;
    qint64 m_latestStatusSequence = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

QString toRaw(ZelkConfigurationSyncCoordinator::Reason reason);
QString toRaw(ZelkConfigurationSyncStatus status);
