/*
 * Serves keychain reads, saves and deletes from a hash keyed by the pair of service and account.
 * Each operation asks refusal() first, which counts calls on the main thread and turns a locked or
 * unavailable state into an error, so the stored items are reached only while the state is
 * unlocked.
 */
#include "InMemoryKeychain.h"

#include <QCoreApplication>
#include <QThread>

std::optional<KeychainError> InMemoryKeychain::refusal() {
    // Counted before the state is looked at, so refused calls count too. Without an application
    // object there is no main thread to compare with, and nothing is counted.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++mainThreadCalls;
    switch (state) {
    case State::locked:
        return KeychainError{KeychainError::Code::locked, 0, QStringLiteral("locked")};
    case State::unavailable:
        return KeychainError{KeychainError::Code::serviceUnavailable, 0, QStringLiteral("no service")};
    case State::unlocked:
        break;
    }
    return std::nullopt;
}

std::expected<QByteArray, KeychainError> InMemoryKeychain::readPassword(const QString& service,
                                                                        const QString& account) {
    if (const auto refused = refusal())
        return std::unexpected(*refused);
    const auto it = items.constFind({service, account});
    if (it == items.cend())
        return std::unexpected(KeychainError{KeychainError::Code::notFound, 0, QStringLiteral("not found")});
    return *it;
}

std::expected<void, KeychainError>
InMemoryKeychain::savePassword(const QString& service, const QString& account, const QByteArray& secret) {
    if (const auto refused = refusal())
        return std::unexpected(*refused);
    // Counts saves that got past the state check, including those refused just below for their
    // account; a locked keychain leaves it unchanged.
    ++saveCount;
    if (failingSaveAccounts.contains(account))
        return std::unexpected(KeychainError{KeychainError::Code::failed, 7, QStringLiteral("refused")});
    items.insert({service, account}, secret);
    return {};
}

std::expected<void, KeychainError> InMemoryKeychain::deletePassword(const QString& service,
                                                                    const QString& account) {
    if (const auto refused = refusal())
        return std::unexpected(*refused);
    // Removing an absent entry still succeeds, unlike reading one, which gives notFound.
    items.remove({service, account});
    return {};
}
