#pragma once

#include "PostCaptureCollaborators.h"
#include "Services/FileAccess/SandboxFileAccessing.h"
#include "Services/History/CaptureHistoryType.h"
#include "Shared/Models/AfterCapture.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

class ClipboardHelper;
class TempCaptureManager;

// Runs what happens to a capture file once it is written: the default canvas preset, the
// clipboard copy, the quick-access card, a pin, the editor, and the history entry, as the
// after-capture matrix says for screenshots and recordings. Main thread.
class PostCaptureActionHandler {
public:
    using HistoryAdder =
        std::function<void(const QUrl& url, CaptureHistoryType type, std::optional<double> duration,
                           std::optional<int> width, std::optional<int> height)>;

    struct Dependencies {
        PreferencesProviding* preferences = nullptr;
        QuickAccessManaging* quickAccess = nullptr;
        SandboxFileAccessing* fileAccess = nullptr;
        ScreenshotPresetAutoApplying* screenshotPresetAutoApplier = nullptr;
        AnnotateManaging* annotate = nullptr;
        AnnotationSessionStoring* annotationSessions = nullptr;
        TempCaptureManager* tempCaptureManager = nullptr;
        ClipboardHelper* clipboard = nullptr;
        HistoryAdder addToHistory; // CaptureHistoryStore::addCapture in the application
    };

    explicit PostCaptureActionHandler(Dependencies deps);

    // The annotation editor's preset step and sidecar store, installed by the application once
    // it has them; the stand-ins answer until then.
    void setAnnotationCollaborators(ScreenshotPresetAutoApplying* presetAutoApplier,
                                    AnnotationSessionStoring* annotationSessions) {
        m_deps.screenshotPresetAutoApplier = presetAutoApplier;
        m_deps.annotationSessions = annotationSessions;
    }

    QCoro::Task<std::optional<QuickAccessItem>> handleScreenshotCapture(QUrl url, bool pinToScreen);
    QCoro::Task<void> handleVideoCapture(QUrl url, bool skipQuickAccess);
    QCoro::Task<void> handleScreenshotCaptures(QList<QUrl> urls);
    void copyEditedCaptureToClipboardIfEnabled(CaptureType type, const QUrl& url);

    // Re-copies of edited screenshots not yet on the clipboard.
    bool hasPendingEditedClipboardCopies() const { return m_editedCopyRunning || !m_editedCopies.empty(); }

private:
    QCoro::Task<std::optional<QuickAccessItem>> executeActions(CaptureType type, QUrl url,
                                                               bool skipQuickAccess, bool pinToScreen);
    void copyToClipboard(const QUrl& url, bool isVideo);
    void persistAnnotationSessionIfNeeded(const AnnotationSession& session, const QUrl& url);
    void addScreenshotToHistory(const QUrl& url);
    void addVideoToHistory(const QUrl& url);
    QCoro::Task<void> drainEditedCopies();
    bool enabled(AfterCaptureAction action, CaptureType type) const;

    Dependencies m_deps;
    // Edited screenshots reach the clipboard one after another, in the order of their saves.
    std::deque<QUrl> m_editedCopies;
    bool m_editedCopyRunning = false;
};
