#pragma once

#include <QString>
#include <QStringList>

class QMimeType;

// Which files the video editor takes: a movie, a video or a GIF, judged by the file's content
// first. Content that says nothing specific (no bytes, unknown binary, plain text) falls back to
// the name, so a damaged movie still opens in the editor and shows why it cannot play; a picture
// named ".mp4" does not.
namespace VideoEditorFileTypes {

// A movie or GIF type: any "video/" type, GIF, or an "application/" container that a movie type
// refines ("application/x-matroska"). Types that say nothing ("application/octet-stream", "text/plain",
// empty) are none.
bool isMovieType(const QMimeType& type);
bool isVideoFile(const QString& path);
// The open panel's name filter ("Movies and GIFs (*.mov *.mp4 …)").
QString fileDialogFilter();

} // namespace VideoEditorFileTypes
