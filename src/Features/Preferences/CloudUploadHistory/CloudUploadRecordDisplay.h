#pragma once

#include "Services/Cloud/CloudUploadRecord.h"

#include <QString>

// How an upload shows on its card: title, extension, type symbol, age and size.
namespace CloudUploadRecordDisplay {

// The file name without its last extension; the whole name when that leaves nothing.
QString title(const CloudUploadRecord& record);
// The last extension, upper-cased; empty without one.
QString extension(const CloudUploadRecord& record);
// "photo.stack", "film", "doc.fill" or "photo".
QString typeSymbol(const CloudUploadRecord& record);
QString relativeUploadTime(const CloudUploadRecord& record, const QDateTime& now, const QString& languageTag);
QString formattedFileSize(const CloudUploadRecord& record);

} // namespace CloudUploadRecordDisplay
