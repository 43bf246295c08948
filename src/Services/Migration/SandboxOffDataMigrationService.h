#pragma once

#include "Platform/Foundation/FileOperations.h"

#include <QString>
#include <expected>
#include <functional>
#include <optional>

class UserDefaults;

struct SandboxOffDataMigrationResult {
    bool didMigrate = false;
    qint64 appSupportCopied = 0;
    qint64 appSupportSkipped = 0;
    qint64 appSupportErrorSkipped = 0;
    qint64 preferencesImported = 0;
    qint64 preferencesSkipped = 0;
    qint64 logsCopied = 0;

    bool operator==(const SandboxOffDataMigrationResult&) const = default;
};

// Carries, once per user account, what a sandboxed release left in its container
// (~/Library/Containers/<id>/Data) over to the current folders: it merges and never replaces,
// marks itself done in two places, then removes the legacy copies, but never a legacy tree
// from which something could not be carried over. Linux has no container, so a live run
// finds none and only marks itself done; the machinery runs on any configuration given.
class SandboxOffDataMigrationService {
public:
    struct MigrationError {
        enum class Kind { configurationUnavailable, missingBundleIdentifier, fileSystem };
        Kind kind = Kind::configurationUnavailable;
        FileOperationError fileError; // for fileSystem
        QString path;                 // for fileSystem

        QString localizedDescription() const;
        bool operator==(const MigrationError&) const = default;
    };

    struct Configuration {
        std::optional<QString> bundleIdentifier;
        QString homeDirectory;
        // The folder that holds the application-support folder ($XDG_DATA_HOME).
        QString applicationSupportDirectory;
        // The current logs folder, where the legacy Logs/ZuriVedizoduvu tree goes.
        QString logsDirectory;
        // The current preferences file: only tested for existence.
        QString preferencesFilePath;
        UserDefaults* userDefaults = nullptr;
        bool isRunningSandboxed = false;

        static std::optional<Configuration> live();
    };
    using ConfigurationProvider = std::function<std::optional<Configuration>()>;

    static inline const QString completedKey = QStringLiteral("migration.sandboxOff.completed");
    static inline const QString appSupportFolderName = QStringLiteral("Zelk Rovozizoro");
    static inline const QString markerFileName = QStringLiteral(".sandbox-off-migration-completed");
    static inline const QString logsFolderName = QStringLiteral("ZuriVedizoduvu");

    explicit SandboxOffDataMigrationService(
        ConfigurationProvider configurationProvider = &Configuration::live);
    static SandboxOffDataMigrationService& shared();

    std::expected<SandboxOffDataMigrationResult, MigrationError> runIfNeeded();
    std::expected<void, MigrationError> skipMigration();

    static QString sandboxDataDirectory(const QString& homeDirectory, const QString& bundleIdentifier);

private:
    struct DirectoryMergeSummary {
        qint64 copiedItems = 0;
        qint64 skippedItems = 0;
        qint64 errorSkippedItems = 0;
    };
    struct PreferencesMigrationSummary {
        qint64 importedKeys = 0;
        qint64 skippedKeys = 0;
        bool unreadable = false; // present but not carried over
    };

    bool hasCompletedMigration(const Configuration& configuration) const;
    void markCompleted(const Configuration& configuration, const QString& sourceDataDirectory) const;
    std::expected<void, MigrationError> mergeDirectoryIfPresent(const QString& source,
                                                                const QString& destination,
                                                                DirectoryMergeSummary& summary) const;
    PreferencesMigrationSummary migratePreferences(const QString& sourceDataDirectory,
                                                   const QString& bundleIdentifier,
                                                   const Configuration& configuration) const;
    void cleanupLegacyLocation(const QString& path, bool keep) const;
    QString destinationAppSupportDirectory(const Configuration& configuration) const;
    QString markerFilePath(const Configuration& configuration) const;

    ConfigurationProvider m_configurationProvider;
};
