#include "CaptureRowJournal.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserFiles.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace {

constexpr int journalVersion = 1;
// The damaged journals kept beside the journal: the latest few tell what damages it; a journal
// damaged at every start must not fill the folder (each may be as large as maxBytes).
constexpr int keptDamagedJournals = 3;
// Up to the last millisecond of the year 9999, which every date text can hold.
constexpr double latestMilliseconds = 253402300799999.0;

std::optional<CaptureRowJournal::Entry> entryOf(const QJsonValue& value, QString& problem) {
    if (!value.isObject()) {
        problem = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject row = value.toObject();
    const QJsonValue path = row.value(QStringLiteral("filePath"));
    const QJsonValue kind = row.value(QStringLiteral("kind"));
    const QJsonValue at = row.value(QStringLiteral("capturedAt"));
    if (!path.isString() || path.toString().isEmpty() || !QDir::isAbsolutePath(path.toString()) ||
        path.toString().contains(QChar(0))) {
        problem = QStringLiteral("no absolute filePath");
        return std::nullopt;
    }
    const auto type = kind.isString() ? fromRaw<CaptureType>(kind.toString()) : std::nullopt;
    if (!type) {
        problem = QStringLiteral("no known kind");
        return std::nullopt;
    }
    const double ms = at.isDouble() ? at.toDouble() : -1;
    if (!(ms >= 0 && ms <= latestMilliseconds) || std::floor(ms) != ms) {
        problem = QStringLiteral("no capturedAt in milliseconds");
        return std::nullopt;
    }
    return CaptureRowJournal::Entry{path.toString(), *type,
                                    QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC)};
}

void replaceOrAppend(QList<CaptureRowJournal::Entry>& entries, const CaptureRowJournal::Entry& entry) {
    for (auto& e : entries)
        if (e.filePath == entry.filePath) {
            e = entry;
            return;
        }
    entries.append(entry);
}

} // namespace

CaptureRowJournal::Parsed CaptureRowJournal::parse(const QByteArray& bytes) {
    Parsed parsed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.problems << QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(error.offset);
        return parsed;
    }
    if (!document.isObject()) {
        parsed.problems << QStringLiteral("not an object");
        return parsed;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")) != QJsonValue(journalVersion)) {
        parsed.problems << QStringLiteral("no version %1").arg(journalVersion);
        return parsed;
    }
    const QJsonValue rows = root.value(QStringLiteral("rows"));
    if (!rows.isArray()) {
        parsed.problems << QStringLiteral("no rows");
        return parsed;
    }
    const QJsonArray array = rows.toArray();
    if (array.size() > maxRows)
        parsed.problems << QStringLiteral("%1 rows, past %2").arg(array.size()).arg(maxRows);
    for (qsizetype i = 0; i < std::min(array.size(), maxRows); ++i) {
        QString problem;
        if (const auto entry = entryOf(array.at(i), problem))
            replaceOrAppend(parsed.entries, *entry);
        else
            parsed.problems << QStringLiteral("row %1: %2").arg(i).arg(problem);
    }
    return parsed;
}

QByteArray CaptureRowJournal::serialize(const QList<Entry>& entries) {
    QJsonArray rows;
    for (const Entry& e : entries)
        rows.append(QJsonObject{{QStringLiteral("filePath"), e.filePath},
                                {QStringLiteral("kind"), toRaw(e.kind)},
                                {QStringLiteral("capturedAt"), double(e.capturedAt.toMSecsSinceEpoch())}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("version"), journalVersion}, {QStringLiteral("rows"), rows}})
        .toJson(QJsonDocument::Compact);
}

CaptureRowJournal::Admission CaptureRowJournal::admit(const QString& path, const QStringList& folders) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path ||
        path.contains(QChar(0)))
        return Admission::outsideSaveFolders;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Admission::gone : Admission::notRegularFile;
    if (!S_ISREG(info.st_mode))
        return Admission::notRegularFile;
    // Links in the folders on the way are resolved: the file must be inside where they lead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return Admission::gone;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            continue;
        if (!root.endsWith(u'/'))
            root += u'/';
        if (canonical.startsWith(root))
            return Admission::admitted;
    }
    return Admission::outsideSaveFolders;
}

QString CaptureRowJournal::defaultPath() {
    return QDir(AppPaths::applicationSupport()).filePath(fileName);
}

CaptureRowJournal::CaptureRowJournal(QString path) : m_path(std::move(path)) {}

CaptureRowJournal::~CaptureRowJournal() {
    m_writer.waitUntilIdle();
}

CaptureRowJournal& CaptureRowJournal::shared() {
    // Lives until exit: rows may still be going in on other threads then. What it has not written
    // by then are settled rows, which the next start finds in the history.
    static auto* journal = new CaptureRowJournal(defaultPath());
    return *journal;
}

QList<CaptureRowJournal::Entry> CaptureRowJournal::entries() {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_entries;
}

bool CaptureRowJournal::contains(const QString& filePath) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return containsLocked(filePath);
}

bool CaptureRowJournal::containsLocked(const QString& filePath) const {
    return std::ranges::any_of(m_entries, [&](const Entry& e) { return e.filePath == filePath; });
}

bool CaptureRowJournal::owe(const QList<Entry>& owed, const QString& replacing) {
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        if (!replacing.isEmpty())
            m_entries.removeIf([&](const Entry& e) { return e.filePath == replacing; });
        bool added = false;
        for (const Entry& e : owed)
            if (!containsLocked(e.filePath)) {
                m_entries.append(e);
                added = true;
            }
        if (added || !replacing.isEmpty())
            changedLocked();
    }
    return writeLatest();
}

void CaptureRowJournal::settle(const QString& filePath) {
    settle(QStringList{filePath});
}

void CaptureRowJournal::settle(const QStringList& filePaths) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    const QSet<QString> settled(filePaths.cbegin(), filePaths.cend());
    if (m_entries.removeIf([&](const Entry& e) { return settled.contains(e.filePath); }) > 0)
        changedLocked();
    releaseHoldsLocked(settled);
}

void CaptureRowJournal::holdQuitFor(const QString& filePath, AppTermination::Hold hold) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (containsLocked(filePath))
        m_quitHolds.emplace(filePath, std::move(hold));
}

void CaptureRowJournal::letQuitGo(const QString& filePath) {
    std::lock_guard lock(m_mutex);
    releaseHoldsLocked({filePath});
}

void CaptureRowJournal::releaseHoldsLocked(const QSet<QString>& filePaths) {
    QList<AppTermination::Hold> released;
    for (const QString& path : filePaths)
        if (auto it = m_quitHolds.find(path); it != m_quitHolds.end()) {
            released.append(std::move(*it));
            m_quitHolds.erase(it);
        }
    if (released.isEmpty())
        return;
    // The quit's holds are the main thread's.
    if (MainThread::isCurrent())
        released.clear();
    else
        MainThread::async([released = std::move(released)] {});
}

bool CaptureRowJournal::flush() {
    return writeLatest();
}

// One write queued at a time: the changes made before it starts all go in it.
void CaptureRowJournal::changedLocked() {
    ++m_changes;
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    m_writer.async([this] {
        {
            std::lock_guard lock(m_mutex);
            m_writeQueued = false;
        }
        writeLatest();
    });
}

bool CaptureRowJournal::writeLatest() {
    std::lock_guard writing(m_writing);
    QList<Entry> entries;
    quint64 change = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_written == m_changes)
            return true;
        entries = m_entries;
        change = m_changes;
    }
    const bool written = writeToDisk(entries);
    if (written) {
        std::lock_guard lock(m_mutex);
        m_written = change;
    }
    return written;
}

void CaptureRowJournal::loadLocked() {
    if (m_loaded)
        return;
    m_loaded = true;
    // Never through a link: one in the journal's place is damage, as a FIFO is, and goes aside.
    const auto bytes = FileOperations::readRegularFile(m_path, maxBytes);
    if (!bytes && bytes.error().code == FileOperationError::Code::NotFound)
        return;
    QStringList problems;
    if (bytes) {
        Parsed parsed = parse(*bytes);
        m_entries = std::move(parsed.entries);
        problems = std::move(parsed.problems);
    } else {
        problems << (QFileInfo(m_path).isSymLink() ? QStringLiteral("a symbolic link")
                                                   : bytes.error().message);
    }
    if (problems.isEmpty())
        return;
    // Kept for whoever wants to look; what of it reads is written back under the journal's name.
    const auto aside = UserFiles::setAside(m_path, QStringLiteral("damaged"));
    logWarning(DiagnosticLogCategory::history, QStringLiteral("Pending capture rows journal damaged"),
               LogContext{{QStringLiteral("problem"), problems.first()},
                          {QStringLiteral("problems"), QString::number(problems.size())},
                          {QStringLiteral("rowsKept"), QString::number(m_entries.size())},
                          {QStringLiteral("setAsideAs"),
                           aside ? QFileInfo(*aside).fileName() : QStringLiteral("none")}});
    if (!aside) {
        logErrorMessage(DiagnosticLogCategory::history,
                        QStringLiteral("Pending capture rows journal could not be set aside: ") +
                            aside.error().message);
        // Left in place: written over only with what it held that reads.
        if (bytes)
            (void)UserFiles::keepCopy(m_path, QStringLiteral("damaged"), *bytes);
    }
    UserFiles::pruneSetAside(m_path, QStringLiteral("damaged"), keptDamagedJournals);
    changedLocked();
}

bool CaptureRowJournal::writeToDisk(const QList<Entry>& entries) {
    if (entries.isEmpty()) {
        const QFileInfo info(m_path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(m_path)) {
            logErrorMessage(DiagnosticLogCategory::history,
                            QStringLiteral("Pending capture rows journal could not be emptied"));
            return false;
        }
        return true;
    }
    QDir().mkpath(QFileInfo(m_path).path());
    // The paths of this user's captures: for this user alone.
    const auto written = FileOperations::writePrivately(m_path, serialize(entries));
    if (!written)
        logErrorMessage(DiagnosticLogCategory::history,
                        QStringLiteral("Pending capture rows not journalled: ") + written.error().message,
                        LogContext{{QStringLiteral("rows"), QString::number(entries.size())}});
    return written.has_value();
}
