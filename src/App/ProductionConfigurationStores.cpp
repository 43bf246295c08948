/*
 * Carries out the configuration code's reads and writes by forwarding them to the application's
 * shared managers. Values cross this boundary as plain types: enums become their raw texts on the
 * way out, and texts are parsed back on the way in, with unknown ones dropped. The class keeps no
 * data of its own; the keychain, quick access and shortcut adapters are function-local statics,
 * built on first use and shared by every instance.
 */
#include "ProductionConfigurationStores.h"

#include "AppStatusBarController.h"
#include "ConfigurationQuickAccessStores.h"
#include "ConfigurationShortcutStores.h"
#include "Features/Preferences/Managers/LoginItemManager.h"
#include "Features/Preferences/PreferencesManager.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "MenuBarCustomizationStore.h"
#include "MenuBarIconRenderer.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Security/OCRKeychainStore.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Updates/UpdaterManager.h"
#include "Shared/Extensions/FileURL.h"
#include "Shared/Localization/AppLanguageManager.h"

namespace {

// Lists the raw text of each case in the order allCases() yields them. The menu bar queries use it
// to tell which texts are valid.
template <typename E> QStringList rawValues() {
    QStringList raw;
    for (E e : allCases<E>())
        raw << toRaw(e);
    return raw;
}

// The reverse of toRaw for a whole list. Texts that match no case are skipped, while order and
// duplicates are kept: of three texts with the second unknown, the first and third come back, in
// that order.
template <typename E> QList<E> kindsOf(const QStringList& raw) {
    QList<E> out;
    for (const QString& text : raw)
        if (const auto e = fromRaw<E>(text))
            out << *e;
    return out;
}

} // namespace

QString ProductionConfigurationStores::applicationVersion() const {
    // ZR_VERSION has to expand to a plain string literal, since QStringLiteral builds its data at
    // compile time and accepts no runtime string.
    return QStringLiteral(ZR_VERSION);
}

void ProductionConfigurationStores::selectLanguage(const QString& identifier) {
    AppLanguageManager::shared().selectLanguage(identifier);
}

void ProductionConfigurationStores::setPreferredAppearance(AppearanceMode mode) {
    ThemeManager::shared().setPreferredAppearance(mode);
}

void ProductionConfigurationStores::syncStatusItemVisibility() {
    AppStatusBarController::shared().syncStatusItemVisibility();
}

bool ProductionConfigurationStores::isLoginItemEnabled() const {
    return LoginItemManager::isEnabled();
}

void ProductionConfigurationStores::setLoginItemEnabled(bool enabled) {
    LoginItemManager::setEnabled(enabled);
}

QString ProductionConfigurationStores::exportLocationPath() {
    return SandboxFileAccessManager::shared().exportLocationPath();
}

QString ProductionConfigurationStores::defaultExportDirectoryPath() const {
    // The manager answers with a URL, and the configuration works with path text, so it is
    // converted here.
    return FileURL::localPath(SandboxFileAccessManager::shared().defaultExportDirectory());
}

bool ProductionConfigurationStores::automaticallyChecksForUpdates() const {
    return UpdaterManager::shared().updater().automaticallyChecksForUpdates();
}

void ProductionConfigurationStores::setAutomaticallyChecksForUpdates(bool on) {
    UpdaterManager::shared().updater().setAutomaticallyChecksForUpdates(on);
}

bool ProductionConfigurationStores::automaticallyDownloadsUpdates() const {
    return UpdaterManager::shared().updater().automaticallyDownloadsUpdates();
}

void ProductionConfigurationStores::setAutomaticallyDownloadsUpdates(bool on) {
    UpdaterManager::shared().updater().setAutomaticallyDownloadsUpdates(on);
}

QStringList ProductionConfigurationStores::menuBarIconStyles() const {
    return rawValues<MenuBarIconStyle>();
}

QStringList ProductionConfigurationStores::menuBarItemKinds() const {
    return rawValues<MenuBarItemKind>();
}

QString ProductionConfigurationStores::menuBarIconStyle() const {
    // Returns the stored style as it is; the fallback for a missing custom icon is applied on
    // writing, in applyMenuBarIconStyle().
    return toRaw(MenuBarCustomizationStore::shared().iconStyle());
}

QStringList ProductionConfigurationStores::menuBarItemOrder() const {
    QStringList raw;
    for (MenuBarItemKind kind : MenuBarCustomizationStore::shared().itemOrder())
        raw << toRaw(kind);
    return raw;
}

QStringList ProductionConfigurationStores::menuBarHiddenItems() const {
    QStringList raw;
    for (MenuBarItemKind kind : MenuBarCustomizationStore::shared().hiddenItems())
        raw << toRaw(kind);
    return raw;
}

void ProductionConfigurationStores::applyMenuBarIconStyle(const QString& style) {
    // An unknown text leaves the current style untouched, because the method returns before it
    // reaches the store.
    std::optional<MenuBarIconStyle> chosen = fromRaw<MenuBarIconStyle>(style);
    if (!chosen)
        return;
    // The custom style needs an image. A configuration that names it where no custom icon exists
    // gets the default style instead.
    if (*chosen == MenuBarIconStyle::custom && !MenuBarIconRenderer::shared().hasCustomIcon())
        chosen = MenuBarIconStyle::default_;
    // Order and hidden items are passed as nullopt because this call concerns the style alone;
    // applyMenuBarItems() does the reverse.
    MenuBarCustomizationStore::shared().applyConfiguration(std::nullopt, std::nullopt, chosen);
}

void ProductionConfigurationStores::applyMenuBarItems(const std::optional<QStringList>& order,
                                                      const std::optional<QStringList>& hiddenItems) {
    // A missing list and an empty one differ. A missing list stays nullopt, while an empty list,
    // or one with only unknown texts, reaches the store as a present but empty value.
    std::optional<QList<MenuBarItemKind>> kinds;
    if (order)
        kinds = kindsOf<MenuBarItemKind>(*order);
    std::optional<QSet<MenuBarItemKind>> hidden;
    if (hiddenItems) {
        // Kept in a named variable because the set's constructor needs begin() and end() of the
        // same list. Duplicates collapse in the set, so an item named twice is hidden once.
        const QList<MenuBarItemKind> list = kindsOf<MenuBarItemKind>(*hiddenItems);
        hidden = QSet<MenuBarItemKind>(list.begin(), list.end());
    }
    MenuBarCustomizationStore::shared().applyConfiguration(kinds, hidden, std::nullopt);
}

std::optional<bool> ProductionConfigurationStores::afterCaptureAction(AfterCaptureAction action,
                                                                      CaptureType type) const {
    const PreferencesManager::Matrix& matrix = PreferencesManager::shared().afterCaptureActions();
    const auto row = matrix.constFind(action);
    // A pair missing from the matrix yields nullopt, which the caller can tell from a stored
    // false. Without the contains() check, value() would return false for a missing type and hide
    // that difference.
    if (row == matrix.cend() || !row->contains(type))
        return std::nullopt;
    return row->value(type);
}

void ProductionConfigurationStores::setAfterCaptureAction(AfterCaptureAction action, CaptureType type,
                                                          bool enabled) {
    PreferencesManager::shared().setAction(action, type, enabled);
}

OCRKeychainStoring* ProductionConfigurationStores::ocrKeychainStore() {
    // The static outlives every caller, and this function keeps ownership: the returned pointer
    // must not be deleted.
    static OCRKeychainStore keychain;
    return &keychain;
}

ZelkConfigurationQuickAccessStores& ProductionConfigurationStores::quickAccessStores() {
    // The adapter holds pointers to the four shared objects, so its initialiser is also what first
    // asks for them. Later calls return the same adapter. The pointers are matched by position, so
    // their order must follow the adapter's dependency struct.
    static ConfigurationQuickAccessStores stores(
        {&QuickAccessManager::shared(), &QuickAccessTrackpadSwipeModeStore::shared(),
         &QuickAccessSwipeActionStore::shared(), &QuickAccessActionConfigurationStore::shared()});
    return stores;
}

ZelkConfigurationShortcutStores& ProductionConfigurationStores::shortcutStores() {
    // Same pattern as quickAccessStores(). QuickAccessManager is given to both adapters, so
    // shortcut changes and other quick access settings act on one manager.
    static ConfigurationShortcutStores stores(
        {&KeyboardShortcutManager::shared(), &QuickAccessManager::shared(),
         &QuickAccessActionShortcutStore::shared(), &AnnotateShortcutManager::shared()});
    return stores;
}

void ProductionConfigurationStores::refreshShortcutRegistration() {
    KeyboardShortcutManager::shared().refreshShortcutRegistration();
}

void ProductionConfigurationStores::reloadCloudState() {
    // Makes the manager read its state again from the defaults, for use after values there were
    // changed behind its back; clearCloudConfiguration() is the call that removes the
    // configuration.
    CloudManager::shared().reloadStateFromDefaults();
}

void ProductionConfigurationStores::reloadCustomOCRModels() {
    CustomOCRModelStore::shared().reloadFromDefaults();
}

void ProductionConfigurationStores::clearCloudConfiguration() {
    CloudManager::shared().clearConfiguration();
}
