#include "RecordingResultController.h"

#include "Features/Recording/Models/RecordingResultModel.h"
#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/GIF.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrentRun>
#include <sys/stat.h>

namespace {

constexpr auto kResultLog = DiagnosticLogCategory::recording;

LogContext fileContext(const QUrl& url) {
    return LogContext{{QStringLiteral("file"), QFileInfo(url.toLocalFile()).fileName()}};
}

bool isSameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && ca == cb)
        return true;
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The copy goes to a hidden name beside the destination and replaces it in one step, so a
// failed copy never costs what was there.
std::expected<void, QString> copyReplacing(const QString& from, const QString& to) {
    if (isSameFile(from, to))
        return {};
    const QFileInfo target(to);
    const QString temporary = QDir(target.path())
                                  .filePath(QStringLiteral(".") + target.fileName() + QLatin1Char('-') +
                                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (auto copied = FileOperations::copyWithoutReplacing(from, temporary); !copied) {
        QFile::remove(temporary);
        return std::unexpected(copied.error().message);
    }
    if (auto replaced = FileOperations::replaceWith(temporary, to); !replaced) {
        QFile::remove(temporary);
        return std::unexpected(replaced.error().message);
    }
    return {};
}

// Lets `hold` go once `task` has ended.
QCoro::Task<void> holding(QCoro::Task<void> task, AppTermination::Hold) {
    co_await task;
}

} // namespace

RecordingResultController::RecordingResultController(QUrl videoURL, RecordingOutputMode outputMode,
                                                     QRectF anchorRect, Services services,
                                                     std::function<void()> onFinished, QObject* parent)
    : QObject(parent), m_videoURL(std::move(videoURL)), m_outputMode(outputMode), m_anchorRect(anchorRect),
      m_services(std::move(services)), m_onFinished(std::move(onFinished)),
      m_quitHold(AppTermination::shared().hold(QStringLiteral("recording result"))) {
    m_model = m_services.makeModel ? m_services.makeModel(m_videoURL, m_outputMode)
                                   : std::make_unique<RecordingResultModel>(m_videoURL, m_outputMode);
}

RecordingResultController::~RecordingResultController() {
    // Gone without a close (the application ends): a conversion the panel still watched stops, and
    // a GIF that stands takes the movie's place as a close would have.
    if (m_conversion)
        m_conversion->cancel();
    if (!m_isClosed)
        removeSourceOnceGIFStands();
    // The panel's views hold the model: they go first, also when closing left them for later.
    delete m_window.data();
    delete m_closedWindow.data();
}

void RecordingResultController::show() {
    QPointer<RecordingResultController> self(this);
    RecordingResultActions actions;
    actions.onEdit = [self] {
        if (self)
            self->edit();
    };
    actions.onDownload = [self] {
        if (self)
            self->download();
    };
    actions.onFinishAndCopy = [self] {
        if (self)
            self->finishAndCopy();
    };
    actions.onClose = [self] {
        if (self)
            self->close();
    };
    const auto environment =
        m_services.windowEnvironment ? m_services.windowEnvironment() : RecordingResultWindow::Environment{};
    m_window = new RecordingResultWindow(*m_model, m_anchorRect, std::move(actions), environment);
    m_window->present();
    if (m_outputMode == RecordingOutputMode::gif) {
        startGIFConversion();
        return;
    }
    m_model->markReady(m_videoURL);
    runPostCaptureAutomation(m_videoURL);
}

void RecordingResultController::startGIFConversion() {
    if (m_services.oweRow)
        m_services.oweRow(m_videoURL);
    m_model->setConversionProgress(0);
    m_conversion = std::make_shared<GIFConverter::Cancellation>();
    m_unattended = std::make_shared<AppTermination::Hold>();
    [[maybe_unused]] auto task = convert(m_videoURL.toLocalFile(), m_conversion, m_unattended);
}

QCoro::Task<void> RecordingResultController::convert(QString movie,
                                                     std::shared_ptr<GIFConverter::Cancellation> cancellation,
                                                     std::shared_ptr<AppTermination::Hold> unattended) {
    QPointer<RecordingResultController> self(this);
    // The panel may close while the GIF is written: the end of the task then needs no controller.
    const Services services = m_services;
    const QUrl videoURL = m_videoURL;
    auto onProgress = [self](double fraction) {
        if (self)
            self->m_model->setConversionProgress(fraction);
    };
    std::expected<QString, GIFConversionError> result;
    if (services.convertGIF) {
        auto converting = services.convertGIF(movie, onProgress, cancellation);
        result = co_await converting;
    } else {
        auto converting =
            GIFConverter::convert(movie, GIFConverter::Options::defaults(), onProgress, cancellation);
        result = co_await converting;
    }
    const bool attended = self && !self->m_isClosed;
    if (result) {
        const QUrl gif = QUrl::fromLocalFile(*result);
        // Owed before the movie may go, which leaves its own row owed until it has.
        if (services.oweRow)
            services.oweRow(gif);
        if (cancellation->isCancelled())
            co_return; // the GIF stays on disk
        if (attended) {
            m_model->markReady(gif);
            runPostCaptureAutomation(gif);
            co_return;
        }
        // Closed while it was written: the GIF takes the movie's place, as after a close once ready.
        deleteSourceVideo(videoURL, services);
        logInfo(kResultLog, QStringLiteral("GIF finished after the result panel closed"), fileContext(gif));
        listWithoutPanel(services, gif, *unattended);
        co_return;
    }
    if (result.error().kind != GIFConversionError::Kind::cancelled)
        DiagnosticLogger::shared().logError(kResultLog,
                                            DiagnosticError(QStringLiteral("GIFConversionError"),
                                                            int(result.error().kind),
                                                            result.error().localizedDescription()),
                                            QStringLiteral("GIF conversion failed"));
    // Stopped by a close that gave the movie to the editor, or by the application's end.
    if (result.error().kind == GIFConversionError::Kind::cancelled || cancellation->isCancelled()) {
        *unattended = {};
        if (self)
            m_quitHold = {}; // no output to list
        logInfo(kResultLog, QStringLiteral("GIF conversion cancelled"));
        co_return;
    }
    // No GIF: the movie is the recording. It stays where it was saved, is listed as a recording,
    // and the message says why and where it is.
    logInfo(kResultLog, QStringLiteral("GIF source video kept"),
            LogContext{{QStringLiteral("path"), videoURL.toLocalFile()}});
    if (services.showErrorToast)
        services.showErrorToast(L10n::GIF::conversionFailedRecordingKept(
            result.error().localizedDescription(), videoURL.toLocalFile()));
    if (attended) {
        m_model->markFailed(videoURL);
        runPostCaptureAutomation(videoURL);
        co_return;
    }
    listWithoutPanel(services, videoURL, *unattended);
}

// The after-capture actions and the history row of an output the closed panel no longer shows;
// the quit waits for them with `unattended`.
void RecordingResultController::listWithoutPanel(const Services& services, const QUrl& file,
                                                 AppTermination::Hold& unattended) {
    if (!services.runPostCaptureActions)
        return;
    [[maybe_unused]] auto task = holding(services.runPostCaptureActions(file), std::exchange(unattended, {}));
}

void RecordingResultController::runPostCaptureAutomation(const QUrl& file) {
    if (m_ranAutomation)
        return;
    m_ranAutomation = true;
    if (!m_services.runPostCaptureActions) {
        m_quitHold = {}; // nothing will list the output
        return;
    }
    // Not stored and not cancelled: it outlives the panel, and so does the quit's wait for it.
    [[maybe_unused]] auto task = holding(m_services.runPostCaptureActions(file), std::move(m_quitHold));
}

void RecordingResultController::edit() {
    if (m_isClosed)
        return;
    m_keepsSourceVideo = true;
    logInfo(kResultLog, QStringLiteral("Recording result: edit"), fileContext(m_videoURL));
    if (m_services.openEditor)
        m_services.openEditor(m_videoURL);
    close();
}

QString RecordingResultController::contentType(const QString& extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (e == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    if (e == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("video/*");
}

void RecordingResultController::download() {
    const auto output = m_model->outputURL();
    if (m_isClosed || !output || m_isDownloading || !m_services.downloadDestination)
        return;
    [[maybe_unused]] auto task = chooseAndCopy(*output);
}

QCoro::Task<void> RecordingResultController::chooseAndCopy(QUrl output) {
    QPointer<RecordingResultController> self(this);
    const QFileInfo info(output.toLocalFile());
    // The panel may be up while the window closes: nothing is copied for a window gone.
    m_isDownloading = true;
    auto choosing =
        m_services.downloadDestination(info.completeBaseName(), info.suffix(), {contentType(info.suffix())});
    const std::optional<QUrl> destination = co_await choosing;
    if (!self)
        co_return;
    if (!destination || m_isClosed) {
        m_isDownloading = false;
        co_return;
    }
    m_model->setBusy(true);
    auto copying = copy(output, *destination);
    co_await copying;
}

QCoro::Task<std::expected<void, QString>> RecordingResultController::copyFile(QUrl from, QUrl to) {
    auto copying =
        QtConcurrent::run([from, to] { return copyReplacing(from.toLocalFile(), to.toLocalFile()); });
    co_return co_await copying;
}

QCoro::Task<void> RecordingResultController::copy(QUrl from, QUrl to) {
    QPointer<RecordingResultController> self(this);
    auto copying = copyFile(from, to);
    const auto copied = co_await copying;
    if (!self)
        co_return;
    m_isDownloading = false;
    m_model->setBusy(false);
    if (!copied) {
        DiagnosticLogger::shared().logError(
            kResultLog, DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0, copied.error()),
            QStringLiteral("Recording download failed"));
        if (m_services.showErrorToast)
            m_services.showErrorToast(copied.error());
        co_return;
    }
    logInfo(kResultLog, QStringLiteral("Recording result: downloaded"), fileContext(to));
    close();
}

void RecordingResultController::finishAndCopy() {
    const auto output = m_model->outputURL();
    if (m_isClosed || !output)
        return;
    if (m_services.copyToClipboard)
        m_services.copyToClipboard(*output);
    logInfo(kResultLog, QStringLiteral("Recording result: finish and copy"), fileContext(*output));
    close();
}

void RecordingResultController::deleteSourceVideo(const QUrl& movie, const Services& services) {
    if (QFileInfo::exists(movie.toLocalFile()) && !QFile::remove(movie.toLocalFile()))
        DiagnosticLogger::shared().logError(
            kResultLog,
            DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0,
                            QStringLiteral("Cannot remove %1").arg(movie.toLocalFile())),
            QStringLiteral("Failed to delete GIF source video"), fileContext(movie));
    else if (services.forgetRow)
        services.forgetRow(movie);
    if (services.deleteMetadata)
        services.deleteMetadata(movie);
}

// The movie goes only once a GIF stands: after a failed conversion it is the only copy of the
// recording, and a conversion still running removes it when it has written the GIF.
void RecordingResultController::removeSourceOnceGIFStands() {
    if (m_outputMode == RecordingOutputMode::gif && !m_keepsSourceVideo &&
        m_model->phase() == RecordingResultModel::Phase::ready)
        deleteSourceVideo(m_videoURL, m_services);
}

void RecordingResultController::close() {
    if (m_isClosed)
        return;
    m_isClosed = true;
    if (m_conversion && m_model->phase() == RecordingResultModel::Phase::converting) {
        if (m_keepsSourceVideo) {
            m_conversion->cancel(); // the editor has the movie
        } else {
            // Until it is written the movie is the only copy of the recording: the GIF is finished
            // without the panel, and a quit waits for it as it would have with it.
            *m_unattended = std::exchange(m_quitHold, {});
            logInfo(kResultLog, QStringLiteral("GIF conversion goes on after the result panel closed"),
                    fileContext(m_videoURL));
        }
    }
    m_conversion.reset();
    m_model->tearDown();
    if (m_window) {
        m_window->hide();
        m_window->deleteLater(); // the close may come from one of its own buttons
        m_closedWindow = m_window;
        m_window = nullptr;
    }
    removeSourceOnceGIFStands();
    if (auto done = std::exchange(m_onFinished, {}))
        done();
}
