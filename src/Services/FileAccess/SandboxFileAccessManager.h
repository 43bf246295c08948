#pragma once

#include "SandboxFileAccessing.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <type_traits>

class UserDefaults;

// Owns the export folder: its path setting, its default on the Desktop and the folder picker.
// Linux runs every process outside a sandbox, so no bookmark is made, the stored path always
// counts as permission and scoped accesses are values that do nothing.
class SandboxFileAccessManager : public SandboxFileAccessing {
public:
    using ScopedAccess = ::ScopedAccess;
    // Shows a folder picker; answers the chosen folder or nothing when the user cancelled.
    using FolderPicker = std::function<std::optional<QUrl>(const QString& message, const QString& prompt,
                                                           const QUrl& directoryURL)>;

    static inline const QString exportLocationKey = QStringLiteral("exportLocation");
    static inline const QString exportLocationBookmarkKey = QStringLiteral("exportLocation.bookmark");
    static inline const QString exportFolderName = QStringLiteral("Zelk Rovozizoro");

    explicit SandboxFileAccessManager(UserDefaults& defaults, FolderPicker picker = {});
    static SandboxFileAccessManager& shared();

    // $XDG_DESKTOP_DIR/Zelk Rovozizoro, or ~/Zelk Rovozizoro when there is no Desktop folder.
    QUrl defaultExportDirectory() const;
    QString exportLocationPath();
    QUrl exportLocationURL();
    QUrl resolvedExportDirectoryURL() override;

    void ensureExportLocationInitialized();
    bool hasPersistedExportPermission();
    bool setExportDirectory(const QUrl& url);
    std::optional<QUrl> chooseExportDirectory(const QString& message, const QString& prompt,
                                              const std::optional<QUrl>& directoryURL = std::nullopt);
    std::optional<QUrl> ensureExportDirectoryForOperation(const QString& promptMessage);

    ScopedAccess beginAccessingURL(const QUrl& url) override;

    template <typename Body>
    auto withScopedAccess(const QUrl& url, Body&& body) -> std::invoke_result_t<Body> {
        const ScopedAccess access = beginAccessingURL(url);
        struct Stop {
            const ScopedAccess& access;
            ~Stop() { access.stop(); }
        } stop{access};
        return std::forward<Body>(body)();
    }

    // Environment test kept for parity with the settings that read it; always evaluated anew.
    static bool isRunningSandboxed();

private:
    static std::optional<QUrl> runFolderDialog(const QString& message, const QString& prompt,
                                               const QUrl& directoryURL);

    UserDefaults& m_defaults;
    FolderPicker m_picker;
    bool m_didPromptForMissingExportPermissionThisSession = false;
};
