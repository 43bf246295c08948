#pragma once

#include "CloudError.h"
#include "CloudExpireTime.h"
#include "CloudProviderType.h"
#include "CloudUploadResult.h"

#include <QCoroTask>
#include <functional>
#include <stop_token>

// Receives the fraction sent so far (0 to 1); may be called any number of times, on any thread.
using CloudProgressHandler = std::function<void(double)>;

// One storage backend, made for one set of settings and credentials.
class CloudProvider {
public:
    virtual ~CloudProvider() = default;

    virtual CloudProviderType providerType() const = 0;
    // `existingKey`: the key of an earlier upload of the same capture, replaced in place. A stop
    // request ends the upload at its next safe point; nothing half-made stays behind.
    virtual QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token stop = {}) = 0;
    virtual QCoro::Task<CloudResult<void>> deleteObject(QString key) = 0;
    virtual QCoro::Task<CloudResult<void>> setExpiration(int days) = 0;
    virtual QCoro::Task<CloudResult<void>> removeExpiration() = 0;
    virtual QCoro::Task<CloudResult<void>> validate() = 0;
};
