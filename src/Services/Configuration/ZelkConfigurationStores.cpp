/*
 * Supplies stores that do nothing, so the configuration code has a working object to call before
 * the application installs its own. Reads return fixed values and writes are dropped, which means
 * that reading a setting back after setting it gives the same answer as before. The outer class
 * owns one quick access and one shortcut fallback and hands them out by reference, so callers
 * reach all three through a single object. The macro on the last line ties that class to the
 * accessors declared in the header.
 */
#include "ZelkConfigurationStores.h"

#include "Platform/Foundation/InstalledFacility.h"
#include "ZelkConfigurationQuickAccessStores.h"
#include "ZelkConfigurationShortcutStores.h"

namespace {

// Reads give an invalid QVariant and a value-initialized ActionConfiguration, so a caller has to
// cope with a setting that carries no value.
class NoQuickAccessStores : public ZelkConfigurationQuickAccessStores {
public:
    QVariant value(Setting) const override { return {}; }
    void setValue(Setting, const QVariant&) override {}
    ActionConfiguration actionConfiguration() const override { return {}; }
    void applyActionConfiguration(const std::optional<QStringList>&, const std::optional<QStringList>&,
                                  const std::optional<SlotAssignments>&) override {}
};

// An absent shortcut and a disabled one are separate answers here: lookups return nullopt while
// the enabled queries return false. Nothing is held between beginChanges and endChanges, because
// the setters store nothing.
class NoShortcutStores : public ZelkConfigurationShortcutStores {
public:
    void beginChanges() override {}
    void endChanges() override {}
    bool globalShortcutsEnabled() const override { return false; }
    void setGlobalShortcutsEnabled(bool) override {}
    std::optional<ShortcutConfig> globalShortcut(GlobalShortcutKind) const override { return {}; }
    bool isGlobalShortcutEnabled(GlobalShortcutKind) const override { return false; }
    void setGlobalShortcut(GlobalShortcutKind, const std::optional<ShortcutConfig>&) override {}
    void setGlobalShortcutEnabled(bool, GlobalShortcutKind) override {}
    bool openEditorShortcutEnabled() const override { return false; }
    void setOpenEditorShortcutEnabled(bool) override {}
    std::optional<ShortcutConfig> openEditorShortcut() const override { return {}; }
    void setOpenEditorShortcut(const std::optional<ShortcutConfig>&) override {}
    bool cardActionShortcutsEnabled() const override { return false; }
    void setCardActionShortcutsEnabled(bool) override {}
    std::optional<ShortcutConfig> cardActionShortcut(const QString&) const override { return {}; }
    bool isCardActionShortcutEnabled(const QString&) const override { return false; }
    void setCardActionShortcut(const QString&, const std::optional<ShortcutConfig>&) override {}
    void setCardActionShortcutEnabled(const QString&, bool) override {}
    std::optional<QChar> annotateToolShortcut(const QString&) const override { return {}; }
    bool isAnnotateToolShortcutEnabled(const QString&) const override { return false; }
    void setAnnotateToolShortcut(const QString&, std::optional<QChar>) override {}
    void setAnnotateToolShortcutEnabled(const QString&, bool) override {}
    std::optional<ShortcutConfig> annotateActionShortcut(const QString&) const override { return {}; }
    bool isAnnotateActionShortcutEnabled(const QString&) const override { return false; }
    void setAnnotateActionShortcut(const QString&, const std::optional<ShortcutConfig>&) override {}
    void setAnnotateActionShortcutEnabled(const QString&, bool) override {}
};

// Before the application installs its stores: nothing outside the defaults domain is known.
class NoConfigurationStores : public ZelkConfigurationStores {
public:
    QString applicationVersion() const override { return {}; }
    void selectLanguage(const QString&) override {}
    void setPreferredAppearance(AppearanceMode) override {}
    void syncStatusItemVisibility() override {}
    bool isLoginItemEnabled() const override { return false; }
    void setLoginItemEnabled(bool) override {}
    // Unlike an installed store, this stores no default folder on the way; the path is simply
    // empty.
    QString exportLocationPath() override { return {}; }
    QString defaultExportDirectoryPath() const override { return {}; }
    // Checking is on while downloading, below, is off: these two are fixed answers, not stored
    // choices.
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    // Must contain the style menuBarIconStyle returns, so that the current style counts as a valid
    // one.
    QStringList menuBarIconStyles() const override { return {QStringLiteral("default")}; }
    QStringList menuBarItemKinds() const override { return {}; }
    QString menuBarIconStyle() const override { return QStringLiteral("default"); }
    QStringList menuBarItemOrder() const override { return {}; }
    QStringList menuBarHiddenItems() const override { return {}; }
    void applyMenuBarIconStyle(const QString&) override {}
    void applyMenuBarItems(const std::optional<QStringList>&, const std::optional<QStringList>&) override {}
    // Nullopt means the matrix has no entry for the cell, which differs from an entry that is
    // false.
    std::optional<bool> afterCaptureAction(AfterCaptureAction, CaptureType) const override { return {}; }
    void setAfterCaptureAction(AfterCaptureAction, CaptureType, bool) override {}
    // Callers must test for null before using the key store.
    OCRKeychainStoring* ocrKeychainStore() override { return nullptr; }
    ZelkConfigurationQuickAccessStores& quickAccessStores() override { return m_quickAccess; }
    ZelkConfigurationShortcutStores& shortcutStores() override { return m_shortcuts; }
    void refreshShortcutRegistration() override {}
    void reloadCloudState() override {}
    void reloadCustomOCRModels() override {}
    void clearCloudConfiguration() override {}

private:
    // Held by value, so the references returned above stay valid exactly as long as this object
    // lives.
    NoQuickAccessStores m_quickAccess;
    NoShortcutStores m_shortcuts;
};

} // namespace

// The two function names passed here have to match the static functions the header declares.
ZR_INSTALLED_FACILITY(ZelkConfigurationStores, NoConfigurationStores, shared, setShared)
