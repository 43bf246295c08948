#pragma once

#include "Platform/Foundation/SerialQueue.h"
#include "Services/Activation/AppTermination.h"
#include "Shared/Models/AfterCapture.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

// The history rows promised for the captures taken, kept on disk until each row is in: a process
// killed between a capture's file and its row leaves the next start what it needs to add the row.
// A row is on disk once added; settling is done in memory and written whole and atomically on the
// journal's own thread, the latest state once for a run of settles. The disk may hold rows already
// settled, never fewer than are owed, so a kill at any moment leaves the rows owed recoverable.
// Any thread.
class CaptureRowJournal {
public:
    struct Entry {
        QString filePath;
        CaptureType kind = CaptureType::screenshot;
        QDateTime capturedAt; // UTC, to the millisecond

        bool operator==(const Entry&) const = default;
    };

    // What a journal's bytes hold: every entry that reads, and what did not (empty for a whole one).
    struct Parsed {
        QList<Entry> entries;
        QStringList problems;
    };
    static Parsed parse(const QByteArray& bytes);
    static QByteArray serialize(const QList<Entry>& entries);

    // Whether a journalled path may become a row at the next start. The journal is outside input
    // then: only a regular file, itself no link, inside one of `folders` once every link on the way
    // is resolved.
    enum class Admission { admitted, gone, outsideSaveFolders, notRegularFile };
    static Admission admit(const QString& path, const QStringList& folders);

    // Beside the history database.
    static QString defaultPath();
    static inline const QString fileName = QStringLiteral("pending-capture-rows.json");
    // Larger than any journal of ours: what is past them is no journal, and the start never
    // waits on more.
    static constexpr qint64 maxBytes = qint64(8) << 20;
    static constexpr qsizetype maxRows = 1000;

    explicit CaptureRowJournal(QString path);
    ~CaptureRowJournal();
    // The journal at the default path.
    static CaptureRowJournal& shared(); // writes what is still to be written

    CaptureRowJournal(const CaptureRowJournal&) = delete;
    CaptureRowJournal& operator=(const CaptureRowJournal&) = delete;

    // What an earlier process left and what this one added since, read at first use: a journal
    // that does not read whole is reported in the log and set aside, and what of it reads is kept.
    QList<Entry> entries();
    bool contains(const QString& filePath);
    // The one way a row becomes owed: journals the rows of captures just taken, `replacing` gone,
    // and returns once the journal on disk holds them (false when it could not be written). A path
    // owed already keeps its entry, so each road a capture takes may say it is owed: its save
    // before the file has its name, the after-capture actions for what reaches them otherwise.
    bool owe(const QList<Entry>& owed, const QString& replacing = {});
    // The row is in, or never will be; a quit waiting for it goes on.
    void settle(const QString& filePath);
    void settle(const QStringList& filePaths);
    // A quit waits with `hold` (bounded by it) for the row of `filePath` this run is adding, for as
    // long as it is owed: settled, or left to the next start (`letQuitGo`), the hold goes, on the
    // main thread. A path not owed lets it go at once. Main thread.
    void holdQuitFor(const QString& filePath, AppTermination::Hold hold);
    // This run adds no row for `filePath` after all (its insert failed): it stays owed, for the
    // next start, and the quit no longer waits for it.
    void letQuitGo(const QString& filePath);
    // Returns once the disk holds what the journal holds; false when it could not be written.
    bool flush();

    QString path() const { return m_path; }

private:
    void loadLocked();
    bool containsLocked(const QString& filePath) const;
    // Lets the holds of `filePaths` go, on the main thread.
    void releaseHoldsLocked(const QSet<QString>& filePaths);
    void changedLocked();
    bool writeLatest();
    bool writeToDisk(const QList<Entry>& entries);

    const QString m_path;
    std::mutex m_mutex; // the entries and what of them is written
    QList<Entry> m_entries;
    // The quit's waits for rows of owed entries this run is adding, by path.
    QHash<QString, AppTermination::Hold> m_quitHolds;
    bool m_loaded = false;
    quint64 m_changes = 0; // counts the changes made; m_written the last one on disk
    quint64 m_written = 0;
    bool m_writeQueued = false;
    std::mutex m_writing; // one write at a time, each of the latest entries
    SerialQueue m_writer{"capture row journal"};
};
