/*
 * Builds log entries on the calling thread and appends them to the current day's file on a serial
 * queue. log() and logError() meet in submit(), whose queued task runs writeEntry(), which asks
 * handleFor() for the open file. startSession() puts the header on the same queue, so it has to be
 * called before the first log() to stand ahead of this run's entries. The open file, its day and
 * the two flags are used on the queue alone and so need no lock.
 */
#include "DiagnosticLogger.h"

#include "CrashSentinel.h"
#include "DiagnosticsSettings.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
std::atomic<DiagnosticLogger*> g_override{nullptr};
}

// Leaves m_queue null, so a subclass built this way has to override submit(), which uses the queue
// unchecked. isEnabled() is true here, as there are no defaults to read.
DiagnosticLogger::DiagnosticLogger() = default;

DiagnosticLogger::DiagnosticLogger(Dependencies deps)
    : m_deps(std::move(deps)),
      m_queue(std::make_unique<SerialQueue>("com.zelk.screenshot.diagnosticlogger")) {}

DiagnosticLogger::~DiagnosticLogger() {
    // Members are destroyed in reverse order of declaration, so without this reset m_currentFile
    // would go before the queue whose tasks write to it.
    m_queue.reset(); // drains the queue before the file closes
}

DiagnosticLogger& DiagnosticLogger::shared() {
    if (auto* o = g_override.load())
        return *o;
    // The crash flag is read when the header is written, so CrashSentinel::checkAndReset() has to
    // run before startSession(); until then the flag is false.
    static DiagnosticLogger* instance = new DiagnosticLogger(
        Dependencies{&UserDefaults::standard(), defaultLogDirectory(), [] { return SessionFacts::gather(); },
                     [] { return SessionFacts::currentScreens(); },
                     [] { return CrashSentinel::shared().didCrashLastSession(); }});
    return *instance;
}

void DiagnosticLogger::setSharedOverride(DiagnosticLogger* logger) {
    g_override.store(logger);
}

QString DiagnosticLogger::defaultLogDirectory() {
    return AppPaths::logsFolder();
}

// LogCleanupScheduler parses this same yyyy-MM-dd form out of the file names, so a change here has
// to be made there too.
QString DiagnosticLogger::dayStamp(const QDateTime& time) {
    return time.toLocalTime().date().toString(Qt::ISODate);
}

bool DiagnosticLogger::isEnabled() const {
    if (!m_deps.defaults)
        return true;
    // Absent, or anything that does not read as a Boolean, means on.
    return DiagnosticsSettings::enabled.read(*m_deps.defaults);
}

// For example, "void Foo::bar(int)" is cut at the parenthesis at index 13 to "void Foo::bar", then
// after the space at index 4, which gives "Foo::bar()".
QString DiagnosticLogger::functionName(const char* prettyFunction) {
    QString s = QString::fromUtf8(prettyFunction);
    // Cut the parameter list: the first "(" at nesting depth zero that is not part of "operator()".
    int depth = 0;
    qsizetype paren = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        else if (c == QLatin1Char('(') && depth == 0) {
            // In "Foo::operator()(int)" the pair after operator is passed over and the next "("
            // ends the name.
            if (s.mid(i - 8, 8) == QLatin1String("operator") && s.mid(i, 2) == QLatin1String("()"))
                continue;
            paren = i;
            break;
        }
    }
    if (paren > 0)
        s.truncate(paren);
    // Drop the return type: the text before the last space at nesting depth zero.
    depth = 0;
    // Read backwards, > opens a nesting level and < closes it, so the space inside "Foo<A,
    // B>::bar" is not taken for the end of a return type.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('>'))
            ++depth;
        else if (c == QLatin1Char('<') && depth > 0)
            --depth;
        else if (c == QLatin1Char(' ') && depth == 0) {
            s = s.mid(i + 1);
            break;
        }
    }
    return s + QStringLiteral("()");
}

void DiagnosticLogger::log(DiagnosticLogLevel level, DiagnosticLogCategory category, const QString& message,
                           const std::optional<LogContext>& context, std::source_location location) {
    if (!isEnabled())
        return;
    DiagnosticLogEntry entry;
    // Stamped here and not on the queue: the entry carries the time of the call, and handleFor()
    // picks the day's file by it, even if midnight passes before the write.
    entry.timestamp = QDateTime::currentDateTime();
    entry.level = level;
    entry.category = category;
    entry.message = message;
    entry.file = QString::fromUtf8(location.file_name());
    entry.function = functionName(location.function_name());
    entry.line = location.line();
    entry.context = context;
    submit(std::move(entry));
}

void DiagnosticLogger::submit(DiagnosticLogEntry entry) {
    m_queue->async([this, entry = std::move(entry)] { writeEntry(entry); });
}

void DiagnosticLogger::logError(DiagnosticLogCategory category, const DiagnosticError& error,
                                const QString& message, const std::optional<LogContext>& context,
                                std::source_location location) {
    LogContext ctx = context.value_or(LogContext{});
    // insert() replaces, so a domain or code key in the caller's context gives way to the error's
    // own.
    ctx.insert(QStringLiteral("domain"), error.domain);
    ctx.insert(QStringLiteral("code"), QString::number(error.code));
    // Error texts of network calls carry the request URL, whose query may hold tokens or signatures.
    if (error.underlyingDescription)
        ctx.insert(QStringLiteral("underlying"), redactUrlQueries(*error.underlyingDescription));
    const QString description = redactUrlQueries(error.localizedDescription);
    const QString text = message.isEmpty() ? description : message + QStringLiteral(": ") + description;
    // Passing location on keeps the position of logError()'s caller; the default argument would
    // name this line instead.
    log(DiagnosticLogLevel::error, category, text, ctx, location);
}

void DiagnosticLogger::startSession() {
    if (!isEnabled() || !m_queue)
        return;
    std::optional<QList<ScreenFact>> screens;
    if (m_deps.screenFacts)
        screens = m_deps.screenFacts();
    m_queue->async([this, screens] {
        if (m_hasWrittenSessionHeader)
            return;
        m_hasWrittenSessionHeader = true;
        SessionFacts facts = m_deps.sessionFacts ? m_deps.sessionFacts() : SessionFacts{};
        if (screens)
            facts.screens = *screens;
        const QDateTime start = QDateTime::currentDateTime();
        QFile* file = handleFor(start);
        if (!file)
            return;
        const bool crashed = m_deps.didCrashLastSession && m_deps.didCrashLastSession();
        file->write(composeSessionHeader(facts, start, crashed).toUtf8());
        file->flush();
    });
}

void DiagnosticLogger::flush() {
    if (m_queue)
        m_queue->waitUntilIdle();
}

// Returns the file for that local day, opening it if needed, or nullptr on failure. m_currentFile
// keeps ownership, so the pointer must not be held across another call, which may close the file.
QFile* DiagnosticLogger::handleFor(const QDateTime& time) {
    const QString day = dayStamp(time);
    if (m_currentFile && m_currentDay == day)
        return m_currentFile.get();
    m_currentFile.reset();
    const QDir dir(m_deps.logDirectory);
    if (!dir.exists())
        QDir().mkpath(m_deps.logDirectory);
    const QString path = dir.filePath(filePrefix + day + QLatin1Char('.') + fileExtension);
    // A link planted where the day's file goes would have our lines written wherever it points.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP && !std::exchange(m_refusedLink, true))
            std::fprintf(stderr, "zurivedizoduvu: not logging to %s: it is a symbolic link\n",
                         QFile::encodeName(path).constData());
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // Every entry is written and flushed at once: a write buffer (16 KB, kept for the life of the
    // file) would only add a copy.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    // Set only after success: a failed open leaves m_currentFile null, so the next entry tries
    // again.
    m_currentFile = std::move(file);
    m_currentDay = day;
    return m_currentFile.get();
}

void DiagnosticLogger::writeEntry(const DiagnosticLogEntry& entry) {
    QFile* file = handleFor(entry.timestamp);
    if (!file)
        return;
    // A failed append (disk full, file made read-only) drops the entry; the file is reopened at
    // the next entry so a repaired folder starts working again.
    if (file->write(entry.toLogLine().toUtf8()) < 0 || !file->flush())
        m_currentFile.reset();
}

QString redactUrlQueries(const QString& text) {
    // Group 1 keeps the scheme, host and path; the rest, from the first ? or # up to the next
    // space or quote, goes. An address ending in /file?sig=1 is logged ending in /file.
    static const QRegularExpression url(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#"']*)[?#][^\s"']*)"));
    QString out = text;
    out.replace(url, QStringLiteral("\\1"));
    return out;
}
