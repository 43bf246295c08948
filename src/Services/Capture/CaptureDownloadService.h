#pragma once

#include "CaptureOutputNaming.h"
#include "CaptureTypes.h"

#include <QCoroTask>
#include <QImage>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class SandboxFileAccessing;
class ScreenCaptureManager;
class UserDefaults;

// The "save as" of an image that exists only in memory (the Download of the in-place annotation,
// a pinned screenshot, a finished scrolling capture): a file name from the template, a save
// panel or a free name in the export folder, then the capture manager's encode, write and verify.
// Main thread.
class CaptureDownloadService {
public:
    static constexpr int panelLevel = 1001;
    static inline const QString asksForLocationKey = QStringLiteral("download.asksForLocation");
    static inline const QString lastDirectoryPathKey = QStringLiteral("download.lastDirectoryPath");

    struct SavePanelRequest {
        QUrl startingDirectory;
        QString proposedName;            // "<name>.<extension>"
        QString fileExtension;           // without the dot
        QStringList allowedContentTypes; // MIME types, the extension's own first
    };
    // Opens a save panel (no loop of its own); the chosen file, or nothing when cancelled. The
    // panel asks before it lets the user choose an existing file. Not a coroutine itself: the
    // task must not live off the function's captures.
    using SavePanel = std::function<QCoro::Task<std::optional<QUrl>>(SavePanelRequest)>;

    struct Dependencies {
        ScreenCaptureManager* captureManager = nullptr;
        SandboxFileAccessing* fileAccess = nullptr;
        SavePanel savePanel;                                // empty: a file dialog above the overlays
        std::function<void(const QString&)> showErrorToast; // empty: the application's toast
    };

    explicit CaptureDownloadService(Dependencies deps);
    static CaptureDownloadService& shared();

    QCoro::Task<std::optional<QUrl>> destinationURL(QString suggestedBaseName, QString fileExtension,
                                                    QStringList allowedContentTypes, UserDefaults& defaults);
    // Where a download goes: as the settings say (maybe a save panel), or a free name in the
    // export folder without asking (a quit keeping the image, with nobody there to answer).
    enum class Location { asSet, exportFolder };
    QCoro::Task<CaptureDownloadOutcome> download(QImage image, double scaleFactor, ImageFormat format,
                                                 CaptureContext context, UserDefaults& defaults,
                                                 Location location = Location::asSet);

    bool isPresentingSavePanel() const { return m_isPresentingSavePanel; }

    static ImageFormat imageFormat(const QString& fileExtension, const ImageFormat& fallback);
    static std::optional<QUrl> lastDirectory(const UserDefaults& defaults);
    static QString contentType(const QString& fileExtension);

private:
    struct Destination {
        QUrl url;
        bool chosenInPanel = false;
    };
    QCoro::Task<std::optional<Destination>> destination(QString suggestedBaseName, QString fileExtension,
                                                        QStringList allowedContentTypes,
                                                        UserDefaults& defaults,
                                                        Location location = Location::asSet);
    QCoro::Task<CaptureResult> replaceChosenFile(QImage image, QUrl destination, ImageFormat format,
                                                 double scaleFactor, CaptureContext context);
    CaptureDownloadOutcome fail(const CaptureError& error);
    static QCoro::Task<std::optional<QUrl>> openFileDialog(SavePanelRequest request);

    Dependencies m_deps;
    bool m_isPresentingSavePanel = false;
};
