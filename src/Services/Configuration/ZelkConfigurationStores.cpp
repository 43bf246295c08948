#include "ZelkConfigurationStores.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

// Before the application installs its stores: nothing outside the defaults domain is known.
class NoConfigurationStores : public ZelkConfigurationStores {
public:
    QString applicationVersion() const override { return {}; }
    void selectLanguage(const QString&) override {}
    void setPreferredAppearance(AppearanceMode) override {}
    void syncStatusItemVisibility() override {}
    bool isLoginItemEnabled() const override { return false; }
    void setLoginItemEnabled(bool) override {}
    QString exportLocationPath() override { return {}; }
    QString defaultExportDirectoryPath() const override { return {}; }
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    QStringList menuBarIconStyles() const override { return {QStringLiteral("default")}; }
    QStringList menuBarItemKinds() const override { return {}; }
    QString menuBarIconStyle() const override { return QStringLiteral("default"); }
    QStringList menuBarItemOrder() const override { return {}; }
    QStringList menuBarHiddenItems() const override { return {}; }
    void applyMenuBarIconStyle(const QString&) override {}
    void applyMenuBarItems(const std::optional<QStringList>&, const std::optional<QStringList>&) override {}
    std::optional<bool> afterCaptureAction(AfterCaptureAction, CaptureType) const override { return {}; }
    void setAfterCaptureAction(AfterCaptureAction, CaptureType, bool) override {}
    OCRKeychainStoring* ocrKeychainStore() override { return nullptr; }
    void refreshShortcutRegistration() override {}
    void reloadCloudState() override {}
    void reloadCustomOCRModels() override {}
    void clearCloudConfiguration() override {}
};

} // namespace

ZR_INSTALLED_FACILITY(ZelkConfigurationStores, NoConfigurationStores, shared, setShared)
