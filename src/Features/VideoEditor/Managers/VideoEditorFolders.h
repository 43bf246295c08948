#pragma once

#include <QString>

// Where the editor's file panels start.
namespace VideoEditorFolders {

// The XDG Videos folder when it exists, else the home folder.
QString moviesFolder();
// `preferred` when the user can write into it (a copy beside the original), else the Videos
// folder, else home: after "Cannot Replace Original" the panel opens where the copy can go.
QString writableFolder(const QString& preferred);

} // namespace VideoEditorFolders
