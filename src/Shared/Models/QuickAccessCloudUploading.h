#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>

// What a card's upload gets back: the object's link and its storage key.
struct QuickAccessCloudUploadResult {
    QUrl publicURL;
    QString key;
};

// The cloud upload manager as a card uses it. Errors arrive as their localized descriptions.
class QuickAccessCloudUploading {
public:
    virtual ~QuickAccessCloudUploading() = default;
    // Whether an upload can reach a storage now: a hosted cloud counts once it answered.
    virtual bool canUpload() const = 0;
    // Calls `changed` while `context` lives whenever canUpload's answer may have changed.
    virtual void watchReadiness(QObject* context, std::function<void()> changed) = 0;
    // Always a new object: a card never overwrites the object of an earlier upload.
    virtual QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>> upload(QUrl fileURL) = 0;
    virtual QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) = 0;
};
