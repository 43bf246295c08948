#pragma once

#include "Platform/Keychain/Keychain.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <atomic>

// A keychain in memory that can be locked or taken away.
class InMemoryKeychain : public Keychain {
public:
    enum class State { unlocked, locked, unavailable };
    State state = State::unlocked;
    QHash<QPair<QString, QString>, QByteArray> items;
    // Saves to these accounts fail as the keyring refusing them.
    QSet<QString> failingSaveAccounts;
    int saveCount = 0;
    // Calls made on the application's main thread, for code that must keep the keyring off it.
    std::atomic<int> mainThreadCalls = 0;

    std::expected<QByteArray, KeychainError> readPassword(const QString& service,
                                                          const QString& account) override;
    std::expected<void, KeychainError> savePassword(const QString& service, const QString& account,
                                                    const QByteArray& secret) override;
    std::expected<void, KeychainError> deletePassword(const QString& service,
                                                      const QString& account) override;

private:
    std::optional<KeychainError> refusal();
};
