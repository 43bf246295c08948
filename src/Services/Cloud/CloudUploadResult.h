#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// What one successful upload returns.
struct CloudUploadResult {
    QUrl publicURL;
    QString key;
    qint64 fileSize = 0;
    QDateTime uploadedAt;
};
