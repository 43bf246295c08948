#pragma once

#include "Features/Recording/Components/RecordingResultWindow.h"
#include "Features/Recording/Models/RecordingOutputMode.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Media/GIF/GIFConverter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <functional>
#include <memory>

class RecordingResultModel;

// After a recording stopped: the result panel over the recorded area, the GIF conversion in GIF
// mode, the after-capture actions once the output exists, and edit, download, copy and close.
// Every action ends it through close(), which calls `onFinished` once; a GIF still being written
// then is finished without the panel, and only then does the movie go. Main thread.
class RecordingResultController : public QObject {
    Q_OBJECT
public:
    // What the controller calls outside itself; the application wires the real ones.
    struct Services {
        std::function<QCoro::Task<std::expected<QString, GIFConversionError>>(
            QString movie, std::function<void(double)> onProgress,
            std::shared_ptr<GIFConverter::Cancellation> cancellation)>
            convertGIF; // empty: GIFConverter::convert with the default options
        // The after-capture actions and the history entry. Not a coroutine itself: the task must
        // not live off the function's captures.
        std::function<QCoro::Task<void>(QUrl file)> runPostCaptureActions;
        // The history row of a recording's file owed on disk, or no longer: a GIF recording's movie
        // is owed its row until its GIF has one, so that a process killed while the GIF is made
        // leaves the next start the movie to list.
        std::function<void(const QUrl& file)> oweRow;
        std::function<void(const QUrl& file)> forgetRow;
        // The save panel or a free name in the export folder; none when cancelled. Not a
        // coroutine itself: the task must not live off the function's captures.
        std::function<QCoro::Task<std::optional<QUrl>>(QString baseName, QString extension,
                                                       QStringList contentTypes)>
            downloadDestination;
        std::function<void(const QUrl&)> copyToClipboard;
        std::function<void(const QUrl&)> openEditor; // the video editor
        std::function<void(const QUrl&)> deleteMetadata;
        std::function<void(const QString& message)> showErrorToast;
        std::function<RecordingResultWindow::Environment()> windowEnvironment;
        // The movie player; empty: the movie module's.
        std::function<std::unique_ptr<RecordingResultModel>(const QUrl& video, RecordingOutputMode mode)>
            makeModel;
    };

    RecordingResultController(QUrl videoURL, RecordingOutputMode outputMode, QRectF anchorRect,
                              Services services, std::function<void()> onFinished, QObject* parent = nullptr);
    ~RecordingResultController() override;

    void show();
    void close();
    void edit();
    void download();
    void finishAndCopy();

    RecordingResultModel& model() const { return *m_model; }
    RecordingResultWindow* window() const { return m_window; }
    bool isClosed() const { return m_isClosed; }
    bool keepsSourceVideo() const { return m_keepsSourceVideo; }

    // "mp4", "mov" → their movie types, "gif" → image/gif, anything else → the generic movie type.
    static QString contentType(const QString& extension);
    // Copies `from` over `to` off the main thread. A destination that is the source itself (same
    // canonical path or same inode) copies nothing and succeeds.
    static QCoro::Task<std::expected<void, QString>> copyFile(QUrl from, QUrl to);

private:
    void startGIFConversion();
    void runPostCaptureAutomation(const QUrl& file);
    QCoro::Task<void> convert(QString movie, std::shared_ptr<GIFConverter::Cancellation> cancellation,
                              std::shared_ptr<AppTermination::Hold> unattended);
    QCoro::Task<void> copy(QUrl from, QUrl to);
    QCoro::Task<void> chooseAndCopy(QUrl output);
    static void deleteSourceVideo(const QUrl& movie, const Services& services);
    void removeSourceOnceGIFStands();
    static void listWithoutPanel(const Services& services, const QUrl& file,
                                 AppTermination::Hold& unattended);

    const QUrl m_videoURL;
    const RecordingOutputMode m_outputMode;
    const QRectF m_anchorRect;
    Services m_services;
    std::function<void()> m_onFinished;
    std::unique_ptr<RecordingResultModel> m_model;
    QPointer<RecordingResultWindow> m_window;
    QPointer<RecordingResultWindow> m_closedWindow;
    std::shared_ptr<GIFConverter::Cancellation> m_conversion;
    // The quit's wait for a conversion that goes on after the panel closed.
    std::shared_ptr<AppTermination::Hold> m_unattended;
    bool m_isDownloading = false;
    bool m_isClosed = false;
    bool m_keepsSourceVideo = false;
    bool m_ranAutomation = false;
    // A quit waits until the after-capture actions have listed the output in the history, or
    // until the panel goes without output (a cancelled conversion).
    AppTermination::Hold m_quitHold;
};
