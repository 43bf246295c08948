#pragma once

#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Platform/Barcode/BarcodeReader.h"
#include "Services/Capture/AreaSelectionBackdrop.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/CaptureExclusions.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Capture/FrozenDisplaySnapshot.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Media/Cutout/ForegroundCutoutError.h"
#include "Services/Media/Cutout/ForegroundCutoutResult.h"
#include "Services/Media/OCR/OCRProvider.h"
#include "Services/Media/QR/QRCodeDetection.h"
#include "Services/Notifications/OCRCaptureOutcome.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QUrl>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

// The selection's pixels and their density, as a live selection hands them on.
struct CapturedSelectionImage {
    QImage image;
    double scaleFactor = 1;
};

// What a flow hands on to read the selected pixels after the overlay is gone.
struct SelectionImageRequest {
    AreaSelectionResult selection;
    std::vector<FrozenDisplaySnapshot> mouseUpSnapshots;
    std::vector<ImmediateMenuBarPopoverCapture> popoverCaptures;
    CaptureExclusions exclusions;
    std::shared_ptr<ShareableContentLoad> prefetchedContentTask;
};

// What the text-capture and cut-out flows use besides the capture engine. Each one left empty
// takes the application's own (the selection members: the view model's own overlay and stills);
// tests give recording doubles.
struct RecognitionCaptureServices {
    // The selection overlay over the live screen.
    std::function<void(AreaSelectionController::SessionOptions, AreaSelectionController::ResultCompletion)>
        startSelection;
    std::function<void()> cancelSelection;
    // The stills of the displays under the selection, taken once the overlay has left them.
    std::function<QCoro::Task<std::vector<FrozenDisplaySnapshot>>(SelectionImageRequest)>
        takeMouseUpSnapshots;
    // The selected rectangle or window; nothing when nothing could be read.
    std::function<QCoro::Task<CaptureExpected<std::optional<CapturedSelectionImage>>>(SelectionImageRequest)>
        captureSelection;

    std::function<QCoro::Task<OCRProviderResult>(OCRRequest)> recognizeText;
    std::function<QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>>(QImage)>
        detectQRCodes;
    std::function<QString()> preferredLanguage;
    std::function<QCoro::Task<std::expected<ForegroundCutoutResult, ForegroundCutoutError>>(QImage)>
        extractForeground;

    // The tray icon: while it shows, its processing indicator stands in for the progress toast.
    std::function<bool()> isStatusItemVisible;
    std::function<void(bool)> setProcessing;

    std::function<void(const QString&)> copyText;
    std::function<void(const OCRCaptureOutcome&)> report;
    std::function<bool()> successNotificationsEnabled;
    std::function<void(const QList<QUrl>&)> showLinks;
    std::function<void(QuickAccessSound)> playSound;

    std::function<std::optional<AppToastHandle>(const QString&, AppToastStyle, AppToastPosition,
                                                std::optional<double>, AppToastVariant, AppToastIconMode)>
        showToast;
    // Changes the toast in place while it is still the one shown; keeps its position.
    std::function<void(const AppToastHandle&, const QString&, AppToastStyle, std::optional<double>,
                       AppToastVariant, AppToastIconMode)>
        updateToast;
    std::function<void(const AppToastHandle&)> dismissToast;

    // How long recognition and QR detection may take together before the flow goes on without
    // them: a remote endpoint that never answers must not keep the area flows refused.
    std::chrono::milliseconds recognitionDeadline{30000};

    // Fills every empty member but the selection ones with the application's own.
    void completeWithSystemServices();
    // The application's tray icon, set once at start-up by the shell; none: no tray icon.
    static void setSharedStatusItem(std::function<bool()> isVisible, std::function<void(bool)> setProcessing);
};
