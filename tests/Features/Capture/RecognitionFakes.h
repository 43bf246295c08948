/*
 * Replaces the view model's recognition dependencies with lambdas that answer from plain fields
 * and write down what they are told in lists and counters. A test fills in the answers, calls
 * install while the dependencies are being built, starts a flow, and then lets select deliver the
 * area and wait for the end. The lambdas capture the struct's address, so it must not move and
 * must outlive every call the view model makes. Answers are read at the moment of each call, but
 * the deadline is copied once by install.
 */
#pragma once

#include "ViewModelFixture.h"

#include "Services/Media/QR/QRPayloadClassifier.h"
#include "support/WaitUntil.h"

#include <QCoroFuture>
#include <QPromise>
#include <gtest/gtest.h>

// Recording doubles for the text-capture and cut-out flows: the selection, the capture of the
// selected area, the recognizers and everything the user sees or hears afterwards.
struct RecognitionFakes {
    // Memberwise equality lets a test compare whole lists of toasts at once. The position passed
    // to showToast is not kept, so it takes no part in the comparison.
    struct Toast {
        QString message;
        AppToastStyle style;
        std::optional<double> duration;
        AppToastVariant variant;
        AppToastIconMode icon;
        bool operator==(const Toast&) const = default;
    };

    // Non-empty only while a flow waits for its area; select tests exactly this.
    AreaSelectionController::ResultCompletion pendingSelection;
    int selectionsCancelled = 0;
    int stillsTaken = 0;
    // What the capture of the selected area yields.
    CaptureExpected<std::optional<CapturedSelectionImage>> captured =
        std::optional(CapturedSelectionImage{QImage(40, 20, QImage::Format_ARGB32_Premultiplied), 2});
    // Starts as "no text found", so a test that sets only codes gets a run in which the QR side
    // alone has something to say.
    OCRProviderResult text = std::unexpected(OCRProviderError(OCRError::noTextFound()));
    std::expected<QRCodeDetectionResult, BarcodeReaderError> codes = QRCodeDetectionResult{};
    std::shared_ptr<QPromise<OCRProviderResult>> hangingText; // set: recognition never answers by itself
    std::expected<ForegroundCutoutResult, ForegroundCutoutError> cutout =
        std::unexpected(ForegroundCutoutError::noSubjectDetected());
    bool statusItemVisible = false;
    bool notificationsEnabled = false;
    // Has to be set before install, which copies it; a later change does not reach the flow.
    std::chrono::milliseconds deadline{200};

    std::vector<bool> processing;
    QStringList copied;
    std::vector<OCRCaptureOutcome> reports;
    std::vector<QList<QUrl>> links;
    std::vector<QuickAccessSound> sounds;
    std::vector<Toast> shown, updated;
    int dismissed = 0;

    void install(ScreenCaptureViewModel::Dependencies& deps) {
        auto& r = deps.recognition;
        r.startSelection = [this](AreaSelectionController::SessionOptions,
                                  AreaSelectionController::ResultCompletion c) {
            pendingSelection = std::move(c);
        };
        r.cancelSelection = [this] { ++selectionsCancelled; };
        r.takeMouseUpSnapshots =
            [this](SelectionImageRequest) -> QCoro::Task<std::vector<FrozenDisplaySnapshot>> {
            ++stillsTaken;
            co_return std::vector<FrozenDisplaySnapshot>{};
        };
        // Equal counters show that the overlay was cancelled once for each round of stills: 1 and
        // 1 in a first run. Stills taken with the overlay still up would give 1 and 0.
        r.captureSelection = [this](SelectionImageRequest)
            -> QCoro::Task<CaptureExpected<std::optional<CapturedSelectionImage>>> {
            // The overlay is gone before the pixels are read, and the stills came before that.
            EXPECT_EQ(stillsTaken, selectionsCancelled);
            co_return captured;
        };
        r.recognizeText = [this](OCRRequest) -> QCoro::Task<OCRProviderResult> {
            if (hangingText) {
                // Kept in a local so that the future stays in the coroutine's frame for the whole
                // wait.
                QFuture<OCRProviderResult> future = hangingText->future();
                co_return co_await future;
            }
            co_return text;
        };
        r.detectQRCodes =
            [this](QImage) -> QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>> {
            co_return codes;
        };
        r.preferredLanguage = [] { return QStringLiteral("en"); };
        r.extractForeground =
            [this](QImage) -> QCoro::Task<std::expected<ForegroundCutoutResult, ForegroundCutoutError>> {
            co_return cutout;
        };
        r.isStatusItemVisible = [this] { return statusItemVisible; };
        r.setProcessing = [this](bool on) { processing.push_back(on); };
        r.copyText = [this](const QString& t) { copied << t; };
        r.report = [this](const OCRCaptureOutcome& o) { reports.push_back(o); };
        r.successNotificationsEnabled = [this] { return notificationsEnabled; };
        r.showLinks = [this](const QList<QUrl>& l) { links.push_back(l); };
        r.playSound = [this](QuickAccessSound s) { sounds.push_back(s); };
        r.showToast = [this](const QString& m, AppToastStyle s, AppToastPosition, std::optional<double> d,
                             AppToastVariant v, AppToastIconMode i) -> std::optional<AppToastHandle> {
            shown.push_back({m, s, d, v, i});
            return AppToastHandle{QUuid::createUuid()};
        };
        r.updateToast = [this](const AppToastHandle&, const QString& m, AppToastStyle s,
                               std::optional<double> d, AppToastVariant v, AppToastIconMode i) {
            updated.push_back({m, s, d, v, i});
        };
        r.dismissToast = [this](const AppToastHandle&) { ++dismissed; };
        r.recognitionDeadline = deadline;
    }

    // Runs the flow's selection to its end with `target` (nothing: the user cancelled).
    bool select(ScreenCaptureViewModel& vm, std::optional<QRectF> rect) {
        // The flow may ask for its area only after some turns of the event loop, so the callback
        // is waited for.
        if (!waitUntil([&] { return bool(pendingSelection); }))
            return false;
        // Moving from the field need not leave it empty, so it is cleared by hand, and before the
        // call: a selection that starts during the callback then stores its own callback without
        // losing it.
        auto done = std::move(pendingSelection);
        pendingSelection = nullptr;
        if (rect)
            done(AreaSelectionResult(AreaSelectionTarget::fromRect(*rect), 1, SelectionMode::screenshot));
        else
            done(std::nullopt);
        // True means that the flow has finished, also after a cancel; false means that one of the
        // two waits timed out.
        return waitUntil([&] { return !vm.isAreaSelectionActive(); });
    }

    static QRCodeDetection code(const QString& payload) {
        return {payload, {}, QRPayloadClassifier::classify(payload)};
    }
};
