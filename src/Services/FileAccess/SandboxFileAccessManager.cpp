/*
 * Keeps the export folder as a text setting and turns it into a path that can be used. Reads go
 * through exportLocationPath(), which first stores the default if nothing is set, then checks the
 * text and falls back to the default when it is refused. Writes go through setExportDirectory(),
 * directly or from the picker's callback. The permission and scoped access calls succeed without
 * asking the user anything.
 */
#include "SandboxFileAccessManager.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/ProcessSandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/FileURL.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

// Puts only the last path component in the log, not the folders above it.
LogContext directoryContext(const QUrl& url) {
    return LogContext{{QStringLiteral("directory"), FileURL::lastPathComponent(FileURL::localPath(url))}};
}

} // namespace

// The settings object is held by reference and must outlive the manager. An empty picker is
// replaced by the real dialog, so m_picker can be called unchecked.
SandboxFileAccessManager::SandboxFileAccessManager(UserDefaults& defaults, FolderPicker picker)
    : m_defaults(defaults), m_picker(picker ? std::move(picker) : FolderPicker(&openFolderDialog)) {}

SandboxFileAccessManager& SandboxFileAccessManager::shared() {
    static SandboxFileAccessManager instance(UserDefaults::standard());
    return instance;
}

bool SandboxFileAccessManager::isRunningSandboxed() {
    return ProcessSandbox::isActive();
}

// Only computes the location from the current Desktop or home folder; nothing is created on disk.
QUrl SandboxFileAccessManager::defaultExportDirectory() const {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString base = desktop.isEmpty() ? AppPaths::homeDir() : desktop;
    return FileURL::fromPath(QDir(base).filePath(exportFolderName));
}

// Can be called repeatedly: a stored text that is not empty is left alone, even one
// usableExportFolder() would refuse. Once written, the default is an ordinary stored path and no
// longer follows a change of the Desktop folder.
void SandboxFileAccessManager::ensureExportLocationInitialized() {
    const auto stored = m_defaults.optionalString(exportLocationKey);
    if (stored && !stored->isEmpty())
        return;
    const QUrl folder = defaultExportDirectory();
    m_defaults.set(exportLocationKey, FileURL::localPath(folder));
    logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Default export location initialized"),
            directoryContext(folder));
    // No path-to-bookmark migration: bookmarks are never made on Linux, so there is nothing to migrate.
}

// With the home folder /home/u, "~/Shots" becomes /home/u/Shots. A bare "~", "~name/x" and "Shots"
// are refused because they are not absolute.
std::expected<QString, QString> SandboxFileAccessManager::usableExportFolder(const QString& text) {
    // A relative folder would follow the working folder of whichever process saves.
    const QString path =
        text.startsWith(QStringLiteral("~/")) ? QDir(AppPaths::homeDir()).filePath(text.mid(2)) : text;
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::unexpected(QStringLiteral("must be an absolute path or start with ~/"));
    // Removes doubled separators and resolves "..", as text only: /data//tmp/../out becomes
    // /data/out, whether or not it exists.
    return QDir::cleanPath(path);
}

// Yields a path in every case. A refused text stays in the settings, so correcting it there takes
// effect on the next call.
QString SandboxFileAccessManager::exportLocationPath() {
    ensureExportLocationInitialized();
    const auto stored = m_defaults.optionalString(exportLocationKey);
    if (!stored)
        return FileURL::localPath(defaultExportDirectory());
    const auto folder = usableExportFolder(*stored);
    if (folder)
        return *folder;
    QString fallback = FileURL::localPath(defaultExportDirectory());
    // The lock covers both the comparison and the assignment, so two workers that meet the same
    // refused text at once log it once. Only the latest refused text is remembered: ten reads of
    // "Shots" give one warning, and a different refused text gives a new one.
    const QMutexLocker lock(&m_refusedMutex);
    if (m_refusedExportLocation != *stored) {
        m_refusedExportLocation = *stored;
        logWarning(DiagnosticLogCategory::fileAccess, QStringLiteral("exportLocation ") + folder.error(),
                   LogContext{{QStringLiteral("directory"), FileURL::lastPathComponent(*stored)},
                              {QStringLiteral("usingDefault"), FileURL::lastPathComponent(fallback)}});
    }
    return fallback;
}

QUrl SandboxFileAccessManager::exportLocationURL() {
    return FileURL::fromPath(exportLocationPath());
}

QUrl SandboxFileAccessManager::resolvedExportDirectoryURL() {
    return exportLocationURL();
}

// The answer is true by definition here; the useful effect is that a location is stored
// afterwards.
bool SandboxFileAccessManager::hasPersistedExportPermission() {
    ensureExportLocationInitialized();
    return true;
}

// Stores the folder without checking that it exists or can be written. The text is judged on the
// next read, by exportLocationPath().
bool SandboxFileAccessManager::setExportDirectory(const QUrl& url) {
    const QUrl folder = FileURL::standardized(url);
    m_defaults.set(exportLocationKey, FileURL::localPath(folder));
    // A bookmark from another system (an imported settings file) names nothing here.
    if (m_defaults.hasStoredValue(exportLocationBookmarkKey))
        m_defaults.remove(exportLocationBookmarkKey);
    m_didPromptForMissingExportPermissionThisSession = false;
    logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Export directory saved"),
            directoryContext(folder));
    return true;
}

// The result comes through `done`, since a picker may return before the user has chosen; the
// dialog used by default does. It starts at `directoryURL`, or at the default export folder when
// none is given, not at the stored one.
void SandboxFileAccessManager::chooseExportDirectory(const QString& message, const QString& prompt,
                                                     const std::optional<QUrl>& directoryURL,
                                                     const FolderChosen& done) {
    ensureExportLocationInitialized();
    logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Export directory picker opened"));
    // The manager lives as long as the process, or the test that made it.
    m_picker(message, prompt, directoryURL.value_or(defaultExportDirectory()),
             [this, done](const std::optional<QUrl>& chosen) {
                 std::optional<QUrl> stored;
                 // An empty URL counts as a cancel. The setting is left as it was and `done`
                 // receives nothing.
                 if (!chosen || chosen->isEmpty()) {
                     logDebug(DiagnosticLogCategory::fileAccess,
                              QStringLiteral("Export directory picker cancelled"));
                 } else {
                     const QUrl folder = FileURL::standardized(*chosen);
                     setExportDirectory(folder);
                     logInfo(DiagnosticLogCategory::fileAccess,
                             QStringLiteral("Export directory picker accepted"), directoryContext(folder));
                     stored = folder;
                 }
                 // Called after the setting is written, so a callback that reads the export
                 // location sees the new folder.
                 if (done)
                     done(stored);
             });
}

// The optional is filled on every call; the prompt text is not used.
std::optional<QUrl> SandboxFileAccessManager::ensureExportDirectoryForOperation(const QString&) {
    ensureExportLocationInitialized();
    // Outside a sandbox the stored path is all the permission there is: never prompt.
    return resolvedExportDirectoryURL();
}

// Both URLs are the one passed in, and false records that there is nothing to end.
ScopedAccess SandboxFileAccessManager::beginAccessingURL(const QUrl& url) {
    return ScopedAccess{url, url, false};
}

void SandboxFileAccessManager::openFolderDialog(const QString& message, const QString& prompt,
                                                const QUrl& directoryURL, const FolderChosen& chosen) {
    // Has no parent to own it, so WA_DeleteOnClose is what frees it once it closes.
    auto* dialog = new QFileDialog(nullptr, message, FileURL::localPath(directoryURL));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    // finished comes for both accept and cancel, so `chosen` is told either way. The callback is
    // captured by value because this function returns while the dialog is still showing.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QList<QUrl> urls = dialog->selectedUrls();
        chosen(result == QDialog::Accepted && !urls.isEmpty() ? std::optional(urls.constFirst())
                                                              : std::nullopt);
    });
    // open() returns at once, unlike exec(), which would run a nested event loop here.
    dialog->open();
}
