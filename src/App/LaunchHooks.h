#pragma once

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QString>
#include <expected>
#include <functional>
#include <optional>

// The outcome of importing the configuration file at launch.
struct ConfigurationAutoImportResult {
    enum class Status { applied, failed, skippedMissingFile, skippedPermissionRequired, skippedUnchanged };
    Status status = Status::skippedMissingFile;
    QString filePath;
    int changes = 0;
    int warnings = 0;
    int errors = 0;
    std::optional<QString> error;
};

struct BrandingMigrationResult {
    bool changed = false;
    std::optional<DiagnosticError> error;
};

// The long-lived services the launch coordinator starts and stops. A hook that is not set stands
// for a service this build does not have yet; its step is skipped.
struct LaunchHooks {
    std::function<ConfigurationAutoImportResult()> applyConfigurationOnLaunch;
    // Runs the migration off the main thread and hands its result back on the main thread.
    std::function<void(std::function<void(const BrandingMigrationResult&)> done)> runBrandingMigration;
    std::function<void()> startConfigurationSync;
    std::function<void()> scheduleConfigurationSyncAtLaunch;
    std::function<bool()> hasPendingConfigurationSync;
    std::function<std::expected<void, DiagnosticError>()> syncConfigurationNowForTermination;
    std::function<void()> stopConfigurationSync;
    std::function<void()> startRecordingMetadataCleanup;
    std::function<void()> stopRecordingMetadataCleanup;
    std::function<void()> startHistoryRetention;
    std::function<void()> setupStatusItem;
    std::function<void()> showConfigurationAccess;
    std::function<void(bool forceOnboarding)> showSplash;
    std::function<void()> showPendingFeatureIntroduction;
};
