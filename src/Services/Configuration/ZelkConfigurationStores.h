#pragma once

#include "Shared/Models/AfterCapture.h"
#include "Shared/Styles/AppearanceMode.h"

#include <QString>
#include <QStringList>
#include <optional>

class OCRKeychainStoring;
class ZelkConfigurationQuickAccessStores;
class ZelkConfigurationShortcutStores;

// The settings the configuration file carries that live outside the defaults domain: stores of
// other layers (the status menu, launch at login) and the reloads an applied import triggers.
// The application installs its own; tests install a double. Called on the main thread.
class ZelkConfigurationStores {
public:
    virtual ~ZelkConfigurationStores() = default;

    static ZelkConfigurationStores& shared();
    static void setShared(ZelkConfigurationStores* stores);

    // The application's short version, written as zurivedizoduvu_min_version.
    virtual QString applicationVersion() const = 0;

    // general
    virtual void selectLanguage(const QString& identifier) = 0; // empty: follow the system
    virtual void setPreferredAppearance(AppearanceMode mode) = 0;
    virtual void syncStatusItemVisibility() = 0;
    virtual bool isLoginItemEnabled() const = 0;
    virtual void setLoginItemEnabled(bool enabled) = 0;
    // The export folder after storing the default one when none is stored yet.
    virtual QString exportLocationPath() = 0;
    virtual QString defaultExportDirectoryPath() const = 0;

    // updates
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;

    // menu_bar, in raw values
    virtual QStringList menuBarIconStyles() const = 0; // every valid style
    virtual QStringList menuBarItemKinds() const = 0;  // every item, in case order
    virtual QString menuBarIconStyle() const = 0;
    virtual QStringList menuBarItemOrder() const = 0;
    virtual QStringList menuBarHiddenItems() const = 0;
    // Custom without a saved custom icon becomes default.
    virtual void applyMenuBarIconStyle(const QString& style) = 0;
    // Unknown texts are already dropped; an absent list leaves its field alone. Saves once.
    virtual void applyMenuBarItems(const std::optional<QStringList>& order,
                                   const std::optional<QStringList>& hiddenItems) = 0;

    // capture: the after-capture matrix, nothing for a cell the matrix holds no entry for.
    virtual std::optional<bool> afterCaptureAction(AfterCaptureAction action, CaptureType type) const = 0;
    virtual void setAfterCaptureAction(AfterCaptureAction action, CaptureType type, bool enabled) = 0;
    // Where the custom recognition models keep their keys; none before the application installs it.
    virtual OCRKeychainStoring* ocrKeychainStore() = 0;

    // quick_access and shortcuts
    virtual ZelkConfigurationQuickAccessStores& quickAccessStores() = 0;
    virtual ZelkConfigurationShortcutStores& shortcutStores() = 0;

    // After an applied import, in this order.
    virtual void refreshShortcutRegistration() = 0;
    virtual void reloadCloudState() = 0;
    virtual void reloadCustomOCRModels() = 0;
    // Restoring the defaults also forgets the custom cloud storage and its credentials.
    virtual void clearCloudConfiguration() = 0;
};
