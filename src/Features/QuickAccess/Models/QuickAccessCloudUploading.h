#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <expected>

// What a card's upload gets back: the object's link and its storage key.
struct QuickAccessCloudUploadResult {
    QUrl publicURL;
    QString key;
};

// The cloud upload manager as a card uses it. Errors arrive as their localized descriptions.
class QuickAccessCloudUploading {
public:
    virtual ~QuickAccessCloudUploading() = default;
    virtual bool isConfigured() const = 0;
    // Always a new object: a card never overwrites the object of an earlier upload.
    virtual QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>> upload(QUrl fileURL) = 0;
    virtual QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) = 0;
};
