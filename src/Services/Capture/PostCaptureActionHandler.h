#pragma once

#include "CaptureRowJournal.h"
#include "PostCaptureCollaborators.h"
#include "Services/FileAccess/SandboxFileAccessing.h"
#include "Services/History/CaptureHistoryType.h"
#include "Shared/Models/AfterCapture.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

class ClipboardHelper;
class SerialQueue;
class TempCaptureManager;

// Runs what happens to a capture file once it is written: the default canvas preset, the
// clipboard copy, the quick-access card, a pin, the editor, and the history entry, as the
// after-capture matrix says for screenshots and recordings. The row each capture is owed stays
// journalled from the moment the capture is taken until it is in; it goes in off the main thread,
// where an insert may wait seconds for another client's write lock. Main thread.
class PostCaptureActionHandler {
public:
    // False when the row could not be written; a history switched off takes none, and that is done.
    using HistoryAdder = std::function<bool(const QUrl& url, CaptureHistoryType type,
                                            std::optional<double> duration, std::optional<int> width,
                                            std::optional<int> height, std::optional<QDateTime> capturedAt)>;
    // Whether the history has a row for the file; none when it could not be asked.
    using HistoryRowLookup = std::function<std::optional<bool>(const QString& filePath)>;

    struct Dependencies {
        PreferencesProviding* preferences = nullptr;
        QuickAccessManaging* quickAccess = nullptr;
        SandboxFileAccessing* fileAccess = nullptr;
        ScreenshotPresetAutoApplying* screenshotPresetAutoApplier = nullptr;
        AnnotateManaging* annotate = nullptr;
        AnnotationSessionStoring* annotationSessions = nullptr;
        TempCaptureManager* tempCaptureManager = nullptr;
        ClipboardHelper* clipboard = nullptr;
        HistoryAdder addToHistory;               // CaptureHistoryStore::addCapture in the application
        CaptureRowJournal* rowJournal = nullptr; // none: the rows owed are kept in memory only
        SerialQueue* rowQueue = nullptr;         // where rows go in, in order; none: the calling thread
        // Runs on the main thread before a row goes to the queue: what the adder uses is built there.
        std::function<void()> prepareHistory = {};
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
    // At the start, before any capture: the rows an earlier process owed for files still inside
    // `saveFolders` and not in the history yet. The journal forgets the others, and keeps those
    // the history could not be asked about. Any thread; the journal is written once, after.
    static void addJournalledRows(CaptureRowJournal& journal, const HistoryAdder& addToHistory,
                                  const HistoryRowLookup& historyRowExists, const QStringList& saveFolders);

    // The rows of files already on disk owed in the journal at once (a road's later steps may say
    // so again), or no longer (the file went before its row was due).
    void oweRows(CaptureType kind, const QList<QUrl>& urls);
    void forgetOwedRow(const QUrl& url);

    // Re-copies of edited screenshots not yet on the clipboard.
    bool hasPendingEditedClipboardCopies() const { return m_editedCopyRunning || !m_editedCopies.empty(); }

private:
    QCoro::Task<std::optional<QuickAccessItem>> executeActions(CaptureType type, QUrl url,
                                                               bool skipQuickAccess, bool pinToScreen);
    void copyToClipboard(const QUrl& url, bool isVideo);
    void persistAnnotationSessionIfNeeded(const AnnotationSession& session, const QUrl& url);
    // On the row queue; the quit's hold goes either way, on the main thread.
    void addToHistory(CaptureType kind, const QUrl& url);
    // The file's properties and its row, on any thread: true once the row is in or never can be.
    static bool addRow(const HistoryAdder& addToHistory, CaptureType kind, const QUrl& url,
                       std::optional<QDateTime> capturedAt);
    QCoro::Task<void> drainEditedCopies();
    bool enabled(AfterCaptureAction action, CaptureType type) const;

    Dependencies m_deps;
    // Edited screenshots reach the clipboard one after another, in the order of their saves.
    std::deque<QUrl> m_editedCopies;
    bool m_editedCopyRunning = false;
};
