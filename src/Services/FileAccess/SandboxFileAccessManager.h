#pragma once

#include "SandboxFileAccessing.h"

#include <QMutex>
#include <QString>
#include <QUrl>
#include <expected>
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
    // Shows a folder picker; `chosen` gets the chosen folder, or nothing when the user cancelled.
    using FolderChosen = std::function<void(std::optional<QUrl>)>;
    using FolderPicker = std::function<void(const QString& message, const QString& prompt,
                                            const QUrl& directoryURL, FolderChosen chosen)>;

    static inline const QString exportLocationKey = QStringLiteral("exportLocation");
    static inline const QString exportLocationBookmarkKey = QStringLiteral("exportLocation.bookmark");
    static inline const QString exportFolderName = QStringLiteral("Zelk Rovozizoro");

    explicit SandboxFileAccessManager(UserDefaults& defaults, FolderPicker picker = {});
    static SandboxFileAccessManager& shared();

    // $XDG_DESKTOP_DIR/Zelk Rovozizoro, or ~/Zelk Rovozizoro when there is no Desktop folder.
    QUrl defaultExportDirectory() const;
    // The folder an export-folder text names, whether it comes from the settings or from config.toml:
    // a leading "~/" is the home folder, anything else must be an absolute path; otherwise why not,
    // the refusal both files give. Whether it can be written is the save's to find out: it keeps a
    // capture it could not write there and says why.
    static std::expected<QString, QString> usableExportFolder(const QString& text);
    // The stored folder; the default one while none is stored, and in place of one that
    // usableExportFolder refuses (with a warning, once for each refused text).
    QString exportLocationPath();
    QUrl exportLocationURL();
    QUrl resolvedExportDirectoryURL() override;

    void ensureExportLocationInitialized();
    bool hasPersistedExportPermission();
    bool setExportDirectory(const QUrl& url);
    // Stores the folder the picker chose; `chosen` (when given) gets it, or nothing on Cancel.
    void chooseExportDirectory(const QString& message, const QString& prompt,
                               const std::optional<QUrl>& directoryURL = std::nullopt,
                               const FolderChosen& chosen = {});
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
    static void openFolderDialog(const QString& message, const QString& prompt, const QUrl& directoryURL,
                                 const FolderChosen& chosen);

    UserDefaults& m_defaults;
    FolderPicker m_picker;
    QMutex m_refusedMutex; // captures read the folder from workers too
    QString m_refusedExportLocation;
    bool m_didPromptForMissingExportPermissionThisSession = false;
};
