#include "VideoEditorFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// access(2) also refuses a folder marked immutable, which the permission bits alone do not show.
bool canWriteInto(const QString& folder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() &&
           ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

namespace VideoEditorFolders {

QString moviesFolder() {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return !movies.isEmpty() && QFileInfo(movies).isDir() ? movies : QDir::homePath();
}

QString writableFolder(const QString& preferred) {
    if (canWriteInto(preferred))
        return preferred;
    if (QString movies = moviesFolder(); canWriteInto(movies))
        return movies;
    return QDir::homePath();
}

} // namespace VideoEditorFolders
