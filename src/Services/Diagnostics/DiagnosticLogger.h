#pragma once

#include "DiagnosticLogEntry.h"
#include "SessionFacts.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <source_location>

class SerialQueue;
class UserDefaults;

// What logError needs of any error value.
struct DiagnosticError {
    DiagnosticError() = default;
    DiagnosticError(QString domain_, qint64 code_, QString description,
                    std::optional<QString> underlying = std::nullopt)
        : domain(std::move(domain_)), code(code_), localizedDescription(std::move(description)),
          underlyingDescription(std::move(underlying)) {}

    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    std::optional<QString> underlyingDescription;
};

// The one logging service. A call reads the switch, stamps the entry and hands it to a serial
// queue; all file work happens there, so a call never waits for input or output.
class DiagnosticLogger {
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        QString logDirectory;
        // Reads files (os-release, pci.ids, /sys): called on the logger's queue.
        std::function<SessionFacts()> sessionFacts;
        // The screens, read on the thread that calls startSession() (the main thread); when set,
        // they replace those of `sessionFacts`.
        std::function<QList<ScreenFact>()> screenFacts;
        std::function<bool()> didCrashLastSession;
    };

    explicit DiagnosticLogger(Dependencies deps);
    virtual ~DiagnosticLogger();

    // The process-wide instance (or the override a test installed).
    static DiagnosticLogger& shared();
    // Tests install a recording logger for the duration of a scope; nullptr restores the real one.
    static void setSharedOverride(DiagnosticLogger* logger);

    static inline const QString filePrefix = QStringLiteral("zelk_");
    static inline const QString fileExtension = QStringLiteral("txt");
    static QString dayStamp(const QDateTime& time); // "yyyy-MM-dd", local day, ASCII digits
    static QString defaultLogDirectory();           // $XDG_STATE_HOME/ZuriVedizoduvu

    QString logDirectory() const { return m_deps.logDirectory; }
    bool isEnabled() const;

    void log(DiagnosticLogLevel level, DiagnosticLogCategory category, const QString& message,
             const std::optional<LogContext>& context = std::nullopt,
             std::source_location location = std::source_location::current());
    void logError(DiagnosticLogCategory category, const DiagnosticError& error, const QString& message,
                  const std::optional<LogContext>& context = std::nullopt,
                  std::source_location location = std::source_location::current());
    void startSession();

    // Waits until everything submitted so far is written (quit path and tests).
    void flush();

    // "Type::function" out of a compiler's full function signature.
    static QString functionName(const char* prettyFunction);

protected:
    DiagnosticLogger(); // for test doubles that write nothing
    virtual void submit(DiagnosticLogEntry entry);

private:
    void writeEntry(const DiagnosticLogEntry& entry);
    QFile* handleFor(const QDateTime& time);

    Dependencies m_deps;
    std::unique_ptr<SerialQueue> m_queue;
    // Touched only on the queue.
    std::unique_ptr<QFile> m_currentFile;
    QString m_currentDay;
    bool m_refusedLink = false; // said once that the day's file is a link
    bool m_hasWrittenSessionHeader = false;
};

// Shorthands that carry the caller's position.
inline void logDebug(DiagnosticLogCategory c, const QString& m,
                     const std::optional<LogContext>& ctx = std::nullopt,
                     std::source_location l = std::source_location::current()) {
    DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, c, m, ctx, l);
}
inline void logInfo(DiagnosticLogCategory c, const QString& m,
                    const std::optional<LogContext>& ctx = std::nullopt,
                    std::source_location l = std::source_location::current()) {
    DiagnosticLogger::shared().log(DiagnosticLogLevel::info, c, m, ctx, l);
}
inline void logWarning(DiagnosticLogCategory c, const QString& m,
                       const std::optional<LogContext>& ctx = std::nullopt,
                       std::source_location l = std::source_location::current()) {
    DiagnosticLogger::shared().log(DiagnosticLogLevel::warning, c, m, ctx, l);
}
inline void logErrorMessage(DiagnosticLogCategory c, const QString& m,
                            const std::optional<LogContext>& ctx = std::nullopt,
                            std::source_location l = std::source_location::current()) {
    DiagnosticLogger::shared().log(DiagnosticLogLevel::error, c, m, ctx, l);
}

// Drops the query and fragment of every URL in an error text before it is logged.
QString redactUrlQueries(const QString& text);
