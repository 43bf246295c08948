#pragma once

#include "Shared/Models/AfterCapture.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The history rows promised for the captures the after-capture actions have taken, kept on disk
// until each row is in: a process killed between a capture's file and its row leaves the next
// start what it needs to add the row. Each change is written whole and atomically. Main thread.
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

    // What an earlier process left and what this one added since, read at first use: a journal
    // that does not read whole is reported in the log and set aside, and what of it reads is kept.
    const QList<Entry>& entries();
    // Journals the rows of captures just taken (a path journalled already takes the new entry).
    void add(const QList<Entry>& added);
    // The row is in, or never will be.
    void settle(const QString& filePath);

    QString path() const { return m_path; }

private:
    void load();
    void write();

    QString m_path;
    QList<Entry> m_entries;
    bool m_loaded = false;
};
