#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationStores.h"
#include "Services/Security/OCRKeychainStoring.h"

#include <QMap>

#include <QStringList>

// Recognition keys in memory.
class FakeOCRKeychain : public OCRKeychainStoring {
public:
    QMap<QUuid, QString> keys;
    std::expected<std::optional<QString>, OCRKeychainError> readKey(const QUuid& id) override {
        if (!keys.contains(id))
            return std::optional<QString>();
        return std::optional(keys.value(id));
    }
    std::expected<void, OCRKeychainError> saveKey(const QString& key, const QUuid& id) override {
        keys.insert(id, key);
        return {};
    }
    void deleteKey(const QUuid& id) override { keys.remove(id); }
};

// The stores of the configuration file as plain fields, with a log of the calls made.
class FakeConfigurationStores : public ZelkConfigurationStores {
public:
    UserDefaults* defaults = nullptr; // when set, "exportLocation" there wins, as in the real store
    QString version = QStringLiteral("2.3.0");
    QString selectedLanguage = QStringLiteral("<unset>");
    std::optional<AppearanceMode> appearance;
    bool loginItem = false;
    QString exportLocation = QStringLiteral("/home/tester/Desktop/Zelk Rovozizoro");
    QString defaultExport = QStringLiteral("/home/tester/Desktop/Zelk Rovozizoro");
    bool checks = true;
    bool downloads = false;
    bool hasCustomIcon = false;
    QString iconStyle = QStringLiteral("default");
    QStringList order = allKinds().mid(0, 17);
    QStringList hidden;
    QStringList calls;
    QMap<std::pair<AfterCaptureAction, CaptureType>, bool> matrix; // sparse, as the real store
    FakeOCRKeychain ocrKeys;

    static QStringList allKinds() {
        return {QStringLiteral("captureArea"),         QStringLiteral("scrollingCapture"),
                QStringLiteral("captureOCR"),          QStringLiteral("captureAreaAnnotate"),
                QStringLiteral("captureApplication"),  QStringLiteral("captureFullscreen"),
                QStringLiteral("captureActiveWindow"), QStringLiteral("captureSmartElement"),
                QStringLiteral("captureObjectCutout"), QStringLiteral("recordScreen"),
                QStringLiteral("recordApplication"),   QStringLiteral("openAnnotate"),
                QStringLiteral("combineImages"),       QStringLiteral("editVideo"),
                QStringLiteral("cloudUploads"),        QStringLiteral("openHistory"),
                QStringLiteral("shortcutList"),        QStringLiteral("checkForUpdates")};
    }

    QString applicationVersion() const override { return version; }
    void selectLanguage(const QString& identifier) override {
        selectedLanguage = identifier;
        calls << QStringLiteral("selectLanguage");
    }
    void setPreferredAppearance(AppearanceMode mode) override {
        appearance = mode;
        calls << QStringLiteral("setPreferredAppearance");
    }
    void syncStatusItemVisibility() override { calls << QStringLiteral("syncStatusItemVisibility"); }
    bool isLoginItemEnabled() const override { return loginItem; }
    void setLoginItemEnabled(bool on) override {
        loginItem = on;
        calls << QStringLiteral("setLoginItemEnabled");
    }
    QString exportLocationPath() override {
        if (defaults && defaults->hasStoredValue(QStringLiteral("exportLocation")))
            return defaults->string(QStringLiteral("exportLocation"));
        return exportLocation;
    }
    QString defaultExportDirectoryPath() const override { return defaultExport; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    QStringList menuBarIconStyles() const override {
        return {QStringLiteral("default"),  QStringLiteral("cameraViewfinder"), QStringLiteral("cameraFill"),
                QStringLiteral("scissors"), QStringLiteral("photoOnRectangle"), QStringLiteral("custom")};
    }
    QStringList menuBarItemKinds() const override { return allKinds(); }
    QString menuBarIconStyle() const override { return iconStyle; }
    QStringList menuBarItemOrder() const override { return order; }
    QStringList menuBarHiddenItems() const override { return hidden; }
    void applyMenuBarIconStyle(const QString& style) override {
        iconStyle = style == QStringLiteral("custom") && !hasCustomIcon ? QStringLiteral("default") : style;
        calls << QStringLiteral("applyMenuBarIconStyle");
    }
    void applyMenuBarItems(const std::optional<QStringList>& newOrder,
                           const std::optional<QStringList>& newHidden) override {
        if (newOrder) {
            // The store's normalisation: given items once, without checkForUpdates, then the rest.
            QStringList normalized;
            for (const QString& kind : *newOrder)
                if (kind != QStringLiteral("checkForUpdates") && !normalized.contains(kind))
                    normalized << kind;
            for (const QString& kind : allKinds().mid(0, 17))
                if (!normalized.contains(kind))
                    normalized << kind;
            order = normalized;
        }
        if (newHidden)
            hidden = *newHidden;
        calls << QStringLiteral("applyMenuBarItems");
    }
    std::optional<bool> afterCaptureAction(AfterCaptureAction action, CaptureType type) const override {
        const auto cell = matrix.constFind({action, type});
        return cell == matrix.cend() ? std::nullopt : std::optional(*cell);
    }
    void setAfterCaptureAction(AfterCaptureAction action, CaptureType type, bool enabled) override {
        matrix.insert({action, type}, enabled && canEnableAfterCaptureAction(action, type));
    }
    OCRKeychainStoring* ocrKeychainStore() override { return &ocrKeys; }
    void refreshShortcutRegistration() override { calls << QStringLiteral("refreshShortcutRegistration"); }
    void reloadCloudState() override { calls << QStringLiteral("reloadCloudState"); }
    void reloadCustomOCRModels() override { calls << QStringLiteral("reloadCustomOCRModels"); }
    void clearCloudConfiguration() override { calls << QStringLiteral("clearCloudConfiguration"); }
};
