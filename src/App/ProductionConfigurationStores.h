/*
 * Connects the configuration import and export code to the live application by overriding each
 * store operation with a call to a shared service. Instances carry no data members, so what one
 * instance changes is seen through another. Enum values appear as raw texts in the menu bar calls,
 * and optional parameters or results mark a value that is not given or not stored.
 */
#pragma once

#include "Services/Configuration/ZelkConfigurationStores.h"

// The configuration file's stores over the application's own singletons.
class ProductionConfigurationStores : public ZelkConfigurationStores {
public:
    QString applicationVersion() const override;
    void selectLanguage(const QString& identifier) override;
    void setPreferredAppearance(AppearanceMode mode) override;
    void syncStatusItemVisibility() override;
    bool isLoginItemEnabled() const override;
    void setLoginItemEnabled(bool enabled) override;
    QString exportLocationPath() override;
    QString defaultExportDirectoryPath() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    QStringList menuBarIconStyles() const override;
    QStringList menuBarItemKinds() const override;
    QString menuBarIconStyle() const override;
    QStringList menuBarItemOrder() const override;
    QStringList menuBarHiddenItems() const override;
    // An unknown style text is ignored, and the custom style falls back to the default one when no
    // custom icon exists.
    void applyMenuBarIconStyle(const QString& style) override;
    // Pass nullopt for a list the configuration does not mention; an empty list is a value in its
    // own right.
    void applyMenuBarItems(const std::optional<QStringList>& order,
                           const std::optional<QStringList>& hiddenItems) override;
    // Gives nullopt when nothing is stored for the pair, which is not the same as a stored false.
    std::optional<bool> afterCaptureAction(AfterCaptureAction action, CaptureType type) const override;
    void setAfterCaptureAction(AfterCaptureAction action, CaptureType type, bool enabled) override;
    // The pointer stays owned by the implementation; callers must not delete it.
    OCRKeychainStoring* ocrKeychainStore() override;
    ZelkConfigurationQuickAccessStores& quickAccessStores() override;
    ZelkConfigurationShortcutStores& shortcutStores() override;
    void refreshShortcutRegistration() override;
    void reloadCloudState() override;
    void reloadCustomOCRModels() override;
    void clearCloudConfiguration() override;
};
