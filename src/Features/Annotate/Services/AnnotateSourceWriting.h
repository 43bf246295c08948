#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// Where and in which format the editor writes an edit of its source file. Every road that writes a
// source asks here, so the bytes of a written file always match its extension, and a file the
// editor cannot write in its own format (a GIF, a BMP) is never replaced by bytes of another.
namespace AnnotateSourceWriting {

enum class Road { save, copy, dragOut, upload, reUpload };
enum class Outcome {
    writeInPlace,   // the source file gets the edit, in its own format
    proposeNewFile, // the user picks a new file (Save As)
    leaveAlone,     // the source stays as it is; the edit goes only where the road sends it
};

// The encoder's format for a file's extension (any case): "png", "jpeg" or "webp"; none for every
// other extension and for a file without one.
std::optional<QString> writableFormat(const QUrl& file);
Outcome outcome(Road road, const std::optional<QUrl>& source);
// The image encoded in the format of the file's extension; none for a file of another format.
std::optional<QByteArray> encodedForFile(const QImage& image, const QUrl& file);

} // namespace AnnotateSourceWriting
