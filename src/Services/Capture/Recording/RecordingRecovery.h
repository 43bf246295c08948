#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

// What a recording killed with its process leaves: its fragmented movie ("<name>.partial", which
// plays as it is) in a processing folder that no running recording owns. The next start gives it
// back: moved into the save folder under the recording's name.
namespace RecordingRecovery {

struct Recovered {
    QUrl movie;
    double durationSeconds = 0;
    QSize size;
};

// The processing folders under `processingRoot` that hold a movie. Read when the application
// starts, before any recording can begin, so no running recording's folder is among them.
QStringList deadSessions(const QString& processingRoot);

// Moves each session's movie that holds a frame into `saveDirectory` (a free name, a copy across
// file systems) and removes the folder. A movie without a frame goes with its folder, and so does
// one that reads as no movie at all (killed before its header was out: nothing to give back), with
// one warning; only a file that cannot be read stays. Blocking: run it on a worker.
std::vector<Recovered> recover(const QStringList& sessions, const QUrl& saveDirectory);

} // namespace RecordingRecovery
