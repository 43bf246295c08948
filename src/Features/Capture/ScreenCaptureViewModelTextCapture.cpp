/*
 * Reads text and QR codes from a selected screen area and copies what it finds to the clipboard.
 * captureOCR starts the selection, completeOCRSelection takes its answer, and runOCRRecognition
 * captures the image and runs both detectors at the same time. They meet in a shared
 * RecognitionRun, whose promise is finished once by both answers, the deadline or
 * cancelTextRecognition. The main coroutine waits on that promise and then reports from whatever
 * has arrived.
 */
#include "ScreenCaptureViewModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/Media/OCR/OCRLinkDetector.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Services/Media/QR/OCRQRPayloadComposer.h"
#include "Shared/Localization/ModuleFailureText.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QTimer>
#include <cmath>

namespace {

QString milliseconds(double ms) {
    return QString::number(ms, 'f', 1);
}

// Nanoseconds keep the fraction that whole milliseconds would lose: 1500000 ns become 1.5.
double elapsedMs(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

// One text capture from its start until its outcome.
struct ScreenCaptureViewModel::RecognitionRun {
    LiveSelection live;
    // Empty when no progress toast was shown, so each later update has to test it first.
    std::optional<AppToastHandle> progressToast;

    // Recognition and QR detection race the deadline and the user's cancel; whichever ends
    // first settles the run, and later answers are dropped.
    std::optional<QRCodeDetectionResult> qrResult;
    // The outer optional tells whether the recognizer has answered, the inner one whether there
    // was text. An answer without text must fill the outer one, or the run would wait for the
    // deadline.
    std::optional<std::optional<QString>> textResult;
    // Why there is no text when the reason is worth telling (a missing part of the installation).
    std::optional<QString> textFailure;
    // Set together with finishing the promise. Answers that come later see it and leave the
    // results alone.
    bool ended = false;
    // Set by the deadline or by the user's cancel; it lets the run settle with one answer or both
    // still open.
    bool endedEarly = false;
    // Null until an image has been captured, and settleIfDone does nothing before that.
    std::shared_ptr<QPromise<void>> settled;

    // Finishes the promise at most once. With the QR answer in and the text still open it does
    // nothing; the text answer then settles the run. With endedEarly set it settles at once,
    // whatever is still open.
    void settleIfDone() {
        if (settled && (endedEarly || (qrResult && textResult)) && !ended) {
            ended = true;
            settled->finish();
        }
    }
};

void ScreenCaptureViewModel::captureOCR() {
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::ocr, QStringLiteral("captureOCR blocked: area selection active"));
        return;
    }
    // Set before the preparation and the delayed start of the overlay, so that a second call in
    // that time is turned away.
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR capture flow started"));

    auto run = std::make_shared<RecognitionRun>();
    run->live = prepareLiveSelection();
    QPointer<ScreenCaptureViewModel> self(this);
    startLiveSelection(run->live, DiagnosticLogCategory::ocr, QStringLiteral("captureOCR"),
                       [self, run](std::optional<AreaSelectionResult> result) {
                           if (self)
                               self->completeOCRSelection(run, std::move(result));
                       });
}

void ScreenCaptureViewModel::completeOCRSelection(const std::shared_ptr<RecognitionRun>& run,
                                                  std::optional<AreaSelectionResult> result) {
    // A cancelled selection never reaches the coroutine and its finish, so the flag and the
    // windows are put back here.
    if (!result) {
        m_isAreaSelectionActive = false;
        run->live.hidden->restore();
        logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR capture cancelled"));
        return;
    }
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR area selected"),
            LogContext{{QStringLiteral("size"), LogText::size(result->rect())}});
    runOCRRecognition(run, *result);
}

// Used by both the text and the cut-out flow. The snapshots are not known yet; the callers take
// them with this request and then store them in it.
SelectionImageRequest ScreenCaptureViewModel::selectionImageRequest(const LiveSelection& live,
                                                                    const AreaSelectionResult& result) const {
    return SelectionImageRequest{result, {}, live.popoverCaptures, live.exclusions(), live.prefetch};
}

// Has an effect only while recognition is running, since the weak reference is set after the
// capture and reset once the run has settled. The detectors themselves are not stopped; their late
// answers are dropped.
void ScreenCaptureViewModel::cancelTextRecognition() {
    if (auto run = m_activeRecognition.lock()) {
        logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR recognition cancelled"));
        run->endedEarly = true;
        run->settleIfDone();
    }
}

// Takes run and selection by value because the caller drops the task and returns at the first
// suspension. Once processing is on, each way out has to switch it off and call finish.
QCoro::Task<void> ScreenCaptureViewModel::runOCRRecognition(std::shared_ptr<RecognitionRun> run,
                                                            AreaSelectionResult selection) {
    auto& services = m_deps.recognition;
    const auto finish = [this, run] {
        m_isAreaSelectionActive = false;
        run->live.hidden->restore();
    };
    // The overlay left at mouse-up: the stills show the screen as it is now; then the session ends.
    SelectionImageRequest request = selectionImageRequest(run->live, selection);
    auto stills = services.takeMouseUpSnapshots(request);
    request.mouseUpSnapshots = co_await stills;
    services.cancelSelection();
    // The progress toast stands in for the status item when that is not visible. It is given no
    // duration, so the outcome branches below replace or dismiss it.
    if (!services.isStatusItemVisible())
        run->progressToast = services.showToast(L10n::OCR::capturingContent(), AppToastStyle::info,
                                                AppToastPosition::bottomCenter, std::nullopt,
                                                AppToastVariant::compact, AppToastIconMode::spinner);
    auto yielding = yieldToEventLoop();
    co_await yielding;

    QElapsedTimer total;
    // The total clock starts after the snapshots and the event loop turn, so totalMs leaves both
    // out. captureMs and processingMs time the two stages within it.
    total.start();
    services.setProcessing(true);
    QElapsedTimer captureClock;
    captureClock.start();

    auto capture = services.captureSelection(std::move(request));
    const auto captured = co_await capture;
    // An error carries a description to show and report; the empty optional tested next means that
    // no image came back.
    if (!captured) {
        services.setProcessing(false);
        const QString description = captured.error().localizedDescription();
        if (run->progressToast)
            services.updateToast(*run->progressToast, description, AppToastStyle::error, 2.5,
                                 AppToastVariant::compact, AppToastIconMode::symbol);
        DiagnosticLogger::shared().logError(DiagnosticLogCategory::ocr,
                                            DiagnosticError(QStringLiteral("CaptureError"), 0, description),
                                            QStringLiteral("OCR capture failed"));
        services.report(OCRCaptureOutcome{OCRCaptureOutcome::Failed{description}});
        services.playSound(QuickAccessSound::failure);
        finish();
        co_return;
    }
    if (!*captured) {
        services.setProcessing(false);
        services.showToast(L10n::ScreenCapture::unableToCaptureSelectedArea(), AppToastStyle::error,
                           AppToastPosition::bottomCenter, 2.5, AppToastVariant::regular,
                           AppToastIconMode::symbol);
        if (run->progressToast)
            services.dismissToast(*run->progressToast);
        services.playSound(QuickAccessSound::failure);
        finish();
        co_return;
    }
    const double captureMs = elapsedMs(captureClock);
    QElapsedTimer processing;
    processing.start();

    const QImage image = (*captured)->image;
    // The promise must exist before the detectors start. Their tasks begin to run at once, and an
    // answer that came before it could not finish anything.
    run->settled = std::make_shared<QPromise<void>>();
    run->settled->start();
    m_activeRecognition = run;
    // The timer lives in the coroutine frame, so it stays valid while the coroutine is suspended.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [run] {
        logWarning(DiagnosticLogCategory::ocr, QStringLiteral("OCR recognition deadline passed"));
        run->endedEarly = true;
        run->settleIfDone();
    });
    deadline.start(services.recognitionDeadline);
    // The lambda captures nothing on purpose of lifetime: its closure is gone after this
    // statement, while parameters are kept in the coroutine frame. That frame also holds the run,
    // so a late answer still finds it alive.
    [](std::shared_ptr<RecognitionRun> r, QCoro::Task<QRCodeDetectionResult> detection) -> QCoro::Task<void> {
        auto codes = co_await detection;
        if (!r->ended) {
            r->qrResult = std::move(codes);
            r->settleIfDone();
        }
    }(run, detectQRCodes(image));
    [](std::shared_ptr<RecognitionRun> r,
       QCoro::Task<std::expected<std::optional<QString>, QString>> recognition) -> QCoro::Task<void> {
        auto text = co_await recognition;
        if (!r->ended) {
            if (text) {
                r->textResult = std::move(*text);
            } else {
                // Assigning an empty inner optional marks the recognizer as having answered
                // without text. A plain nullopt would clear the outer one and look like no answer.
                r->textResult = std::optional<QString>();
                r->textFailure = text.error();
            }
            r->settleIfDone();
        }
    }(run, recognizeOCRText(image));
    QFuture<void> settled = run->settled->future();
    // If both answers came before this point the future is already finished, and the wait ends at
    // once.
    co_await settled;
    // Stopped before the link search below suspends again; otherwise the deadline could still fire
    // and log a timeout for a settled run.
    deadline.stop();
    m_activeRecognition.reset();

    // A run that ended early keeps what it has. If the QR answer came in and the deadline then
    // passed, the text is empty and the outcome rests on the QR result alone. With neither answer
    // both values are empty.
    const QRCodeDetectionResult qr = run->qrResult.value_or(QRCodeDetectionResult::empty());
    const std::optional<QString> text = run->textResult.value_or(std::nullopt);
    const LogContext timings{{QStringLiteral("captureMs"), milliseconds(captureMs)},
                             {QStringLiteral("processingMs"), milliseconds(elapsedMs(processing))},
                             {QStringLiteral("totalMs"), milliseconds(elapsedMs(total))}};
    const std::optional<QString> composed =
        OCRQRPayloadComposer::compose(text, qr.detections, L10n::OCR::qrCodesLabel());
    services.setProcessing(false);

    // Having something to copy decides success, so a QR payload without any text can be enough,
    // and a text failure is not mentioned then.
    if (composed) {
        services.copyText(*composed);
        LogContext context = timings;
        context.insert(QStringLiteral("chars"), QString::number(composed->size()));
        context.insert(QStringLiteral("qrCount"), QString::number(qr.detections.size()));
        context.insert(QStringLiteral("unsupportedQRCount"), QString::number(qr.unsupportedPayloadCount));
        logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR text copied to clipboard"), context);
        if (run->progressToast)
            services.updateToast(*run->progressToast, L10n::Common::copiedToClipboard(),
                                 AppToastStyle::success, 2.0, AppToastVariant::compact,
                                 AppToastIconMode::symbol);
        services.report(OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{*composed}});
        if (services.successNotificationsEnabled())
            services.playSound(QuickAccessSound::ocrSuccess);
        // The text is on the clipboard and reported before the link search starts, so neither
        // waits for it. finish does wait, which keeps our windows hidden until the search is over.
        if (OCRSettings::linkDetectionEnabled.readExactly(*m_deps.defaults)) {
            auto detection = OCRLinkDetector::detectWebLinksInBackground(*composed, 3);
            const QList<QUrl> links = co_await detection;
            if (!links.isEmpty())
                services.showLinks(links);
        }
        finish();
        co_return;
    }

    // An unsupported QR code outranks a text failure. With a count of 1 the toast speaks of the
    // code even if the recognizer is missing; with 0 it gives the failure reason if there is one,
    // and otherwise says that no text was found.
    const bool unsupported = qr.unsupportedPayloadCount >= 1;
    if (run->progressToast && run->textFailure && !unsupported)
        services.updateToast(*run->progressToast, *run->textFailure, AppToastStyle::error,
                             AppToastManager::errorSeconds, AppToastVariant::regular,
                             AppToastIconMode::symbol);
    else if (run->progressToast)
        services.updateToast(*run->progressToast,
                             unsupported ? L10n::OCR::qrTextOnlyUnsupported() : L10n::OCR::noTextFound(),
                             AppToastStyle::warning, 2.5, AppToastVariant::compact, AppToastIconMode::symbol);
    if (unsupported) {
        LogContext context = timings;
        context.insert(QStringLiteral("unsupportedQRCount"), QString::number(qr.unsupportedPayloadCount));
        logWarning(DiagnosticLogCategory::ocr, QStringLiteral("OCR QR capture found unsupported QR payloads"),
                   context);
    } else {
        logWarning(DiagnosticLogCategory::ocr,
                   QStringLiteral("OCR capture failed: no text or QR payload found"), timings);
    }
    // Reported with or without a toast, so the outcome is not lost when the status item took its
    // place.
    services.report(OCRCaptureOutcome{OCRCaptureOutcome::NoText{unsupported}});
    services.playSound(QuickAccessSound::failure);
    finish();
}

// A detection error is logged and turned into an empty result. The run therefore gets a QR answer
// either way and can settle without the deadline, and a failed detection does not spoil the text.
QCoro::Task<QRCodeDetectionResult> ScreenCaptureViewModel::detectQRCodes(QImage image) {
    QElapsedTimer clock;
    clock.start();
    auto detection = m_deps.recognition.detectQRCodes(std::move(image));
    const auto result = co_await detection;
    const QString duration = milliseconds(elapsedMs(clock));
    if (!result) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::ocr,
            DiagnosticError(QStringLiteral("QRCodeError"), 0, result.error().localizedDescription()),
            QStringLiteral("OCR QR detection failed"), LogContext{{QStringLiteral("duration"), duration}});
        co_return QRCodeDetectionResult::empty();
    }
    if (result->hasCopyablePayloads()) {
        // The log gets the kinds of payload and their number, not their contents.
        QStringList types;
        for (const QRCodeDetection& d : result->detections)
            types.append(d.classification.diagnosticName());
        logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR QR detection completed"),
                LogContext{
                    {QStringLiteral("qrCount"), QString::number(result->detections.size())},
                    {QStringLiteral("unsupportedQRCount"), QString::number(result->unsupportedPayloadCount)},
                    {QStringLiteral("payloadTypes"), types.join(u',')},
                    {QStringLiteral("duration"), duration}});
    } else {
        logDebug(DiagnosticLogCategory::ocr, QStringLiteral("OCR QR detection completed without QR payloads"),
                 LogContext{{QStringLiteral("duration"), duration}});
    }
    co_return *result;
}

// Has three outcomes: the text, nullopt when there is none to use, and an unexpected value with a
// message for the user. The last is kept for a missing part of the installation.
QCoro::Task<std::expected<std::optional<QString>, QString>>
ScreenCaptureViewModel::recognizeOCRText(QImage image) {
    QElapsedTimer clock;
    clock.start();
    OCRRequest request(std::move(image), m_deps.recognition.preferredLanguage(),
                       OCRContentType::interfaceText);
    auto recognition = m_deps.recognition.recognizeText(std::move(request));
    const OCRProviderResult result = co_await recognition;
    const LogContext duration{{QStringLiteral("duration"), milliseconds(elapsedMs(clock))}};
    if (result) {
        logDebug(DiagnosticLogCategory::ocr, QStringLiteral("OCR text recognition timing"), duration);
        co_return result->text;
    }
    // An image without text is an ordinary outcome, so it is logged at debug level and not as an
    // error.
    if (isNoTextFound(result.error())) {
        logDebug(DiagnosticLogCategory::ocr, QStringLiteral("OCR text recognition found no text"), duration);
        co_return std::nullopt;
    }
    const QString description = localizedDescription(result.error());
    DiagnosticLogger::shared().logError(DiagnosticLogCategory::ocr,
                                        DiagnosticError(QStringLiteral("OCRError"), 0, description),
                                        QStringLiteral("OCR text recognition failed"), duration);
    // A recognizer that is not installed is no image without text.
    if (auto missing = ModuleFailureText::describe(description))
        co_return std::unexpected(*missing);
    // Other failures are in the log only; to the caller they look the same as an image without
    // text.
    co_return std::nullopt;
}
