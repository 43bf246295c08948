/*
 * Fills the record either from three file-system queries on the path or, without touching a file,
 * with a dash and no dates.
 */
#include "Features/VideoEditor/Components/Inspector/VideoFileAttributes.h"

#include "Features/VideoEditor/Document/VideoEditorFileInfo.h"

VideoFileAttributes VideoFileAttributes::read(const QString& path) {
    return {VideoEditorFileInfo::fileSizeString(path), VideoEditorFileInfo::fileCreationDate(path),
            VideoEditorFileInfo::fileModificationDate(path)};
}

VideoFileAttributes VideoFileAttributes::unknown() {
    return {QStringLiteral("\u2014"), std::nullopt, std::nullopt};
}
