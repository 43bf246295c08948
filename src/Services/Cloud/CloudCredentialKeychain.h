#pragma once

#include "CloudKeychainStore.h"

#include <QString>
#include <optional>
#include <utility>

// The cloud credentials' keyring reads and writes with their logging: a read turned into a value
// (locked, refused or failed reads are logged and give none), the reads behind a credential pair,
// and the snapshot and roll-back of an item around a save. Safe on any thread.
class CloudCredentialKeychain {
public:
    explicit CloudCredentialKeychain(CloudKeychainStore& store) : m_store(store) {}

    static std::optional<QString> value(const CloudKeychainReadOutcome& outcome, const QString& context);
    std::optional<QString> load(CloudKeychainItem item, const QString& context);

    // The keyring reads behind a credential pair.
    struct Reads {
        CloudKeychainReadOutcome access;
        CloudKeychainReadOutcome secret;
        std::optional<CloudKeychainReadOutcome> token; // asked for Google Drive only
    };
    Reads read(std::pair<CloudKeychainItem, CloudKeychainItem> items, bool withToken, const QString& context);

    enum class SnapshotState { value, missing, unavailable };
    struct Snapshot {
        SnapshotState state = SnapshotState::missing;
        QString value;
    };
    Snapshot snapshot(CloudKeychainItem item, const QString& context);
    // Puts back what the snapshot saw; an unavailable snapshot leaves the item alone.
    void restore(CloudKeychainItem item, const Snapshot& snapshot, const QString& context);
    void remove(CloudKeychainItem item, const std::optional<QString>& context);

private:
    CloudKeychainStore& m_store;
};
