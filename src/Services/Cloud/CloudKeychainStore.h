#pragma once

#include "CloudError.h"
#include "CloudKeychainItem.h"

#include <QList>

class Keychain;

// What a keyring read found. A locked keyring is interactionNotAllowed, never notFound.
struct CloudKeychainReadOutcome {
    enum class Kind { value, notFound, interactionNotAllowed, authRequired, failed };
    Kind kind = Kind::notFound;
    QString value;
    qint32 status = 0; // authRequired and failed

    static CloudKeychainReadOutcome found(QString v) { return {Kind::value, std::move(v), 0}; }
    bool hasValue() const { return kind == Kind::value; }
};

struct CloudKeychainDeleteIssue {
    QString locationDescription;
    qint32 status = 0;
    bool operator==(const CloudKeychainDeleteIssue&) const = default;
};

// Status numbers of keyring outcomes, as logs and error texts show them.
namespace CloudKeychainStatus {
inline constexpr qint32 itemNotFound = -25300;
inline constexpr qint32 interactionNotAllowed = -25308;
inline constexpr qint32 notAvailable = -25291; // no secret service on the session bus
inline constexpr qint32 decode = -26275;       // stored bytes that are not UTF-8
inline constexpr qint32 internal = -26276;
} // namespace CloudKeychainStatus

// The one store of every cloud secret: the current item under "com.zelk.screenshot.cloud", with
// copies that earlier versions left under "com.zurivedizoduvu.cloud" read, moved and cleaned.
// Synchronous; any thread.
class CloudKeychainStore {
public:
    explicit CloudKeychainStore(Keychain& keychain) : m_keychain(keychain) {}
    static CloudKeychainStore& shared();

    // Never fails; `context` only labels log lines.
    CloudKeychainReadOutcome read(CloudKeychainItem item, const QString& context);
    // Returns the description of the place written.
    CloudResult<QString> upsert(CloudKeychainItem item, const QString& value);
    // Clears every place; one issue for each place where the item may remain.
    QList<CloudKeychainDeleteIssue> deleteItem(CloudKeychainItem item);

    Keychain& keychain() const { return m_keychain; }

private:
    struct Location {
        QString service;
        QString account;
        bool primary = true;
        QString description() const;
        bool operator==(const Location&) const = default;
    };
    static Location primaryLocation(CloudKeychainItem item);
    static QList<Location> legacyLocations(CloudKeychainItem item);
    CloudKeychainReadOutcome readValue(const Location& location);
    void cleanupLegacyLocations(CloudKeychainItem item);

    Keychain& m_keychain;
};
