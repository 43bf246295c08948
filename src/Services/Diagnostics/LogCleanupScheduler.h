#pragma once

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>

class UserDefaults;

// Deletes daily log files older than the retention period: at start, every 30 minutes, and on demand.
class LogCleanupScheduler : public QObject {
    Q_OBJECT
public:
    LogCleanupScheduler(UserDefaults& defaults, QString logDirectory, QObject* parent = nullptr);
    static LogCleanupScheduler& shared();

    static constexpr double cleanupInterval = 1800;

    void start();
    void stop();
    void performCleanupNow();
    bool isRunning() const { return m_timer != nullptr; }

    int retentionDays() const;
    static std::optional<QDate> dateFromLogFileName(const QString& name);

    // One clean-up run, synchronously, against `today`; returns the names it removed.
    QStringList cleanUp(const QDate& today) const;

private:
    UserDefaults& m_defaults;
    QString m_logDirectory;
    QTimer* m_timer = nullptr;
};
