/*
 * Removes daily log files that are past the retention period. start() runs a clean-up at once and
 * arms a repeating timer; both go through performCleanupNow(), which hands cleanUp() to a
 * thread-pool thread. A file's age comes from the date in its name, not from its timestamps, and a
 * file whose name does not parse is left alone.
 */
#include "LogCleanupScheduler.h"

#include "DiagnosticLogger.h"
#include "DiagnosticsSettings.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrentRun>

LogCleanupScheduler::LogCleanupScheduler(UserDefaults& defaults, QString logDirectory, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_logDirectory(std::move(logDirectory)) {}

LogCleanupScheduler& LogCleanupScheduler::shared() {
    static LogCleanupScheduler* instance =
        new LogCleanupScheduler(UserDefaults::standard(), DiagnosticLogger::shared().logDirectory());
    return *instance;
}

int LogCleanupScheduler::retentionDays() const {
    using DiagnosticsSettings::retentionDays;
    const auto value = m_defaults.optionalInteger(retentionDays.name());
    // A stored Boolean is a number to the platform, but not an integral setting.
    if (!value || m_defaults.object(retentionDays.name()).typeId() == QMetaType::Bool)
        return retentionDays.defaultValue;
    // Clamped while still 64 bits wide, so a huge stored value becomes 30 and does not wrap in the
    // cast. The lower bound of 1 keeps today's file, which the logger may have open.
    return static_cast<int>(std::clamp<qint64>(*value, 1, 30));
}

std::optional<QDate> LogCleanupScheduler::dateFromLogFileName(const QString& name) {
    const QString prefix = DiagnosticLogger::filePrefix;
    const QString suffix = QLatin1Char('.') + DiagnosticLogger::fileExtension;
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return std::nullopt;
    // Strict: exactly yyyy-MM-dd with ASCII digits, and a real calendar day. Checked by hand: a
    // regular expression here would be the first of the process, compiled at every start.
    constexpr qsizetype dateLength = 10;
    // That is 5 + 10 + 4 = 19 characters. The exact length also keeps the indexing below in range.
    if (name.size() != prefix.size() + dateLength + suffix.size())
        return std::nullopt;
    const QString middle = name.mid(prefix.size(), dateLength);
    for (qsizetype i = 0; i < dateLength; ++i) {
        const char16_t c = middle[i].unicode();
        if ((i == 4 || i == 7) ? c != u'-' : (c < u'0' || c > u'9'))
            return std::nullopt;
    }
    // The character check alone would let a month 13 through; it becomes an invalid date here.
    const QDate date = QDate::fromString(middle, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QStringList LogCleanupScheduler::cleanUp(const QDate& today) const {
    QStringList removed;
    QDir dir(m_logDirectory);
    if (!dir.exists())
        return removed;
    // With 3 days kept, a run on the 10th has the 8th as its cutoff: the 8th, 9th and 10th stay.
    const QDate cutoff = today.addDays(1 - retentionDays());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const auto day = dateFromLogFileName(name);
        if (!day || *day >= cutoff)
            continue;
        if (dir.remove(name))
            removed << name;
    }
    return removed;
}

void LogCleanupScheduler::performCleanupNow() {
    QPointer<LogCleanupScheduler> self(this);
    const QDate today = QDate::currentDate();
    (void)QtConcurrent::run([self, today] {
        if (self)
            self->cleanUp(today);
    });
}

void LogCleanupScheduler::start() {
    performCleanupNow();
    // Queued so that the timer is created on this object's own thread, even when start() is called
    // from another. isRunning() stays false until the event loop gets here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A second start() replaces the timer, so two never run side by side.
            delete m_timer;
            m_timer = new QTimer(this);
            m_timer->setInterval(static_cast<int>(cleanupInterval * 1000));
            connect(m_timer, &QTimer::timeout, this, &LogCleanupScheduler::performCleanupNow);
            m_timer->start();
        },
        Qt::QueuedConnection);
}

void LogCleanupScheduler::stop() {
    delete m_timer;
    m_timer = nullptr;
}
