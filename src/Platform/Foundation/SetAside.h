#pragma once

#include <QString>
#include <expected>

// Kept files that can no longer be used (a draft whose document is gone) are moved out of the way
// whole rather than removed: the person may still want them.
namespace SetAside {

// A kept file that could not be used, and where it went.
struct Outcome {
    // documentUnopenable: the document is there, unchanged, and no editor opens it.
    enum class Reason { documentGone, documentChanged, documentUnopenable, damaged } reason;
    QString documentFileName; // empty when the kept file does not say
    QString movedTo;          // empty when it could not be moved
};
// "document gone", "document changed", "document does not open", "damaged": for the log.
QString reasonText(Outcome::Reason reason);

// Moves `path` (a file or a folder) into `folder` as "<prefix>-<its name>-<UTC time>", never over
// anything there; the new path, or why it could not be moved. The folder is made private; where it
// is refused (it or its parent a symbolic link), a new private folder "<folder> <UTC time>" beside
// it takes the file, and only one that cannot be made leaves the file in place.
std::expected<QString, QString> move(const QString& path, const QString& folder, const QString& prefix);

} // namespace SetAside
