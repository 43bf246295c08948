#pragma once

#include "Shared/Components/EditorDoor.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stop_token>

class QWidget;
enum class DiagnosticLogCategory;
class VideoEditorBottomBar;
class VideoEditorSaveServices;
class VideoEditorState;
struct VideoEditorSheet;

// The roads out of one editor window: the save dispatcher and its movie and GIF flows (over the
// source or into a copy), the save of a temporary capture into the export folder, the upload
// offered after a save and the bottom bar's one-click upload. It writes the document's export
// state, which the progress overlay shows, and asks its questions as sheets on the window.
// The window controller owns it and forwards to it; everything runs on the main thread.
class VideoEditorSaveFlow : public QObject {
    Q_OBJECT
public:
    struct Window {
        std::function<QWidget*()> widget; // the sheets' parent; null once the window is gone
        std::function<void()> forceClose; // closes without asking
        // Closes as the window's own close does once nothing runs: edits still unsaved are asked
        // about (a stopped export saved nothing).
        std::function<void()> close = {};
    };

    VideoEditorSaveFlow(VideoEditorState& state, VideoEditorSaveServices& services, Window window,
                        QObject* parent = nullptr);
    ~VideoEditorSaveFlow() override;

    // The bar's cloud requests lead here and the flow drives its upload line; its Cancel and primary
    // action stay the window's (the layout hands them to the controller).
    void attachBottomBar(VideoEditorBottomBar* bar);

    // The primary action, Ctrl+S and the unsaved-changes sheet's "Save".
    void showSaveConfirmation();

    // Movie flows.
    void performReplaceOriginal();
    void performSaveAsCopy();
    void exportToCopy(const QUrl& outputURL);
    void showReplaceOriginalPermissionFallback(const QString& reason);
    // GIF flows.
    void showGIFSaveConfirmation();
    void performGIFReplaceOriginal();
    void performGIFSaveAsCopy();
    void exportGIFToCopy(const QUrl& outputURL);
    // A recording still in the temporary-captures folder.
    void saveTempCaptureToDestination();
    void exportTempCapture(const QUrl& destination, bool overwriteIfNeeded);
    QString defaultSaveAsFilename(const QUrl& colliding) const;

    // After a movie was written: the upload, when the cloud is set up and the card action is on.
    void offerPostExportUpload(const QUrl& file, const std::function<void()>& completion);
    // The bottom bar's button and Ctrl+U.
    void requestCloudUpload();

    // A save, a resize or an upload is running.
    bool isBusy() const { return m_running > 0; }
    // Closing while busy asks first; "Close" stops the task, leaves the destination as it was and,
    // once the task has ended, closes as usual: edits it did not save are asked about. False when
    // nothing runs: the caller closes as usual.
    bool interceptClose();
    // The progress overlay's Cancel: the running task stops and leaves its destination as it was;
    // the window and its edits stay, and nothing is reported.
    void cancelRunningTask();

    // The overlay's status line for an export fraction.
    static QString progressMessage(float fraction);
    // "Export Failed" with the text; `answered` runs once the sheet is answered.
    void showExportError(const QString& description, const std::function<void()>& answered = {});
    // "Upload Failed" with the cloud's text: the file was saved, only its upload failed.
    void showUploadError(const QString& description, const std::function<void()>& answered = {});

Q_SIGNALS:
    // A flow ended (saved, failed or cancelled), for the window and its tests.
    void flowEnded();
    // `isBusy` changed.
    void busyChanged(bool busy);
    // "Continue" on the stop-export question: a close asked now waits for the task (an upload or
    // a save) to end.
    void closeWaitsForTask(bool upload);

private:
    QWidget* window() const;
    // The save panels' movie types, the one of `like` first.
    static QStringList movieTypes(const QUrl& like);
    // More than a tenth of a second off either end, as the exporter judges trim changes: a copy
    // is named "_trimmed" then, else "_edited".
    static bool hasTrimChanges(const VideoEditorState& state);
    // `step` as the answer of a sheet or a step of a task of the window, through the window's door.
    template <typename Step> auto throughDoor(Step step) const {
        return EditorDoor::answer(window(), this, std::move(step));
    }
    void ask(const VideoEditorSheet& sheet, const std::function<void(int)>& answer);
    void beginTask();
    void startFlow(const QString& firstStatus);
    void endFlow();
    std::function<void(float)> exportProgress();
    std::function<void(double)> gifProgress(bool fixedTexts);
    QSizeF gifTargetSize() const;
    bool gifSizeUnchanged() const;
    // Logs, ends the flow and shows the failure (the copy offer for a permission error).
    void failFlow(const QString& logMessage, const QString& description, const QString& detail,
                  bool permissionDenied = false);
    // The card's thumbnail and stale mark and the after-capture copy; false once the window is gone.
    QCoro::Task<bool> afterReplacingFile(QUrl file);

    void showFailure(const QString& title, DiagnosticLogCategory category, const QString& logMessage,
                     const QString& description, const std::function<void()>& answered);
    QCoro::Task<void> runReplaceOriginal();
    QCoro::Task<void> runExportToCopy(QUrl outputURL);
    QCoro::Task<void> runGIFReplaceOriginal();
    QCoro::Task<void> runGIFToCopy(QUrl outputURL);
    QCoro::Task<void> runTempCapture(QUrl destination, bool overwrite);
    QCoro::Task<bool> saveTempGIF(QUrl destination, bool overwrite, QString* error);
    void finalizeTempSave(const QUrl& destination, const QUrl& source);
    void cleanupTempSourceFile(const QUrl& source);

    QCoro::Task<void> runPostExportUpload(QUrl file, std::function<void()> completion);
    void handleCloudUpload(bool overwrite);
    QCoro::Task<void> runBarUpload(QUrl file, std::optional<QString> existingKey,
                                   std::optional<QString> cleanupKey);
    void deleteEarlierObject(const std::optional<QString>& key, const QString& newKey);
    bool isCloudStale() const;
    // The stop request of the running task ends it; the window closes afterwards.
    bool stopRequested() const { return m_stop.stop_requested(); }
    void closeIfStopped();

    QPointer<VideoEditorState> m_state;
    VideoEditorSaveServices& m_services;
    Window m_window;
    QPointer<VideoEditorBottomBar> m_bar;
    std::stop_source m_stop;
    int m_running = 0;
    // Kept while a task runs: its end goes on with the road (an error sheet, the upload offer, the close).
    EditorDoor::Hold m_runningRoad;
    bool m_closeWhenStopped = false;
    // The task running is an upload: its questions and the quit's wait name it.
    bool m_uploading = false;
    // The card's link is older than its file (a replace, or the card said so when the editor opened).
    bool m_cloudStale = false;
};
