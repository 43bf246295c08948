#pragma once

#include "Services/Cloud/ZelkCloudDeviceIdentity.h"

// The hosted cloud's device token kept in memory; empty unless a test puts one in.
class MemoryDeviceTokens final : public ZelkCloudTokenStoring {
public:
    std::optional<QString> token;
    std::optional<CloudError> loadError;
    bool saveFails = false;
    int saves = 0;

    CloudResult<std::optional<QString>> loadToken() override {
        if (loadError)
            return std::unexpected(*loadError);
        return token;
    }
    CloudResult<void> saveToken(const QString& t) override {
        ++saves;
        if (saveFails)
            return std::unexpected(CloudError::keychainError(QStringLiteral("refused")));
        token = t;
        return {};
    }
    void deleteToken() override { token.reset(); }
};
