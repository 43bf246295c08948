/*
 * Turns `.partial` files left in processing folders into finished recordings. `deadSessions` only
 * looks and lists; `recover` takes such a list, reads the facts of each file, then deletes it,
 * moves it or leaves it in place. Failures are logged and the loop goes on, so one bad file
 * doesn't hold back the others. A folder goes only when none of its partial files has to stay.
 */
#include "RecordingRecovery.h"

#include "Platform/Media/MovieWriter.h"
#include "RecordingStopPipeline.h"
#include "ScreenRecordingManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFileInfo>

namespace RecordingRecovery {

namespace {
const QString partialSuffix = QStringLiteral(".partial");
} // namespace

QStringList deadSessions(const QString& processingRoot) {
    QStringList out;
    const QDir root(processingRoot);
    // Symbolic links are left out, so a link in the root can't lead the later recursive removal to
    // a folder elsewhere.
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QDir session(folder.filePath());
        if (!session.entryList({QStringLiteral("*") + partialSuffix}, QDir::Files).isEmpty())
            out << folder.filePath();
    }
    return out;
}

std::vector<Recovered> recover(const QStringList& sessions, const QUrl& saveDirectory) {
    std::vector<Recovered> out;
    for (const QString& folder : sessions) {
        QDir session(folder);
        // Once set, this stays set for the folder, so a good file handled later can't cause the
        // removal of one that was kept.
        bool keepFolder = false;
        for (const QFileInfo& partial :
             session.entryInfoList({QStringLiteral("*") + partialSuffix}, QDir::Files)) {
            // "<name>.mp4.partial" becomes "<name>.mp4".
            const QString name = partial.fileName().chopped(partialSuffix.size());
            const LogContext file{{QStringLiteral("file"), name}};
            const auto facts = MovieStreamFacts::read(partial.filePath());
            if (!facts) {
                // A file whose bytes can be read but make no movie holds nothing to give back: kept,
                // it would only be warned of again at every start.
                QFile bytes(partial.filePath());
                // Opening the file tells bad content from a file that can't be read. Removal is
                // tried only after a successful open, and a removal that fails counts as kept.
                const bool readable = bytes.open(QIODevice::ReadOnly);
                bytes.close();
                const bool removed = readable && bytes.remove();
                logWarning(DiagnosticLogCategory::recording,
                           removed ? QStringLiteral("Recovered recording held no movie; removed")
                                   : QStringLiteral("Recovered recording unreadable; kept"),
                           LogContext{{QStringLiteral("file"), name},
                                      {QStringLiteral("bytes"), QString::number(partial.size())},
                                      {QStringLiteral("reason"), facts.error().message}});
                keepFolder = keepFolder || !removed;
                continue;
            }
            if (facts->videoFrames < 1) {
                logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recovered recording held no frame"),
                        file);
                // Removed by itself, because another file may keep the folder from being deleted.
                QFile::remove(partial.filePath());
                continue;
            }
            auto moved = RecordingStopPipeline::moveOutput(
                QUrl::fromLocalFile(partial.filePath()),
                QUrl::fromLocalFile(QDir(saveDirectory.toLocalFile()).filePath(name)));
            if (!moved) {
                logErrorMessage(
                    DiagnosticLogCategory::recording,
                    QStringLiteral("Recovered recording could not be moved"),
                    LogContext{{QStringLiteral("file"), name}, {QStringLiteral("reason"), moved.error()}});
                keepFolder = true;
                continue;
            }
            // The log and the result use the URL the move returned, since a name already taken can
            // make it differ from `name`.
            logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording recovered"),
                    LogContext{{QStringLiteral("file"), moved->fileName()},
                               {QStringLiteral("durationSeconds"),
                                QString::asprintf("%.2f", facts->durationSeconds)}});
            out.push_back({*moved, facts->durationSeconds, QSize(facts->videoWidth, facts->videoHeight)});
        }
        if (!keepFolder)
            session.removeRecursively();
    }
    return out;
}

} // namespace RecordingRecovery
