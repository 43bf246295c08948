#include "InlineAreaCaptureModeTargets.h"

#include "Features/Annotate/InlineOutput/OCRResultPopoverWindow.h"
#include "Features/Annotate/InlineOutput/QRCodeResultPanel.h"
#include "Features/Annotate/InlineOutput/ScreenshotPinManager.h"
#include "Features/Annotate/InlineOutput/TranslatePanel.h"
#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Shared/Localization/Texts/CaptureOutput.h"

InlineAreaCaptureModeTargets::InlineAreaCaptureModeTargets(ScreenCaptureViewModel& viewModel)
    : m_viewModel(&viewModel) {}

void InlineAreaCaptureModeTargets::pin(const QImage& image, double scaleFactor, const QRectF& screenFrame) {
    ScreenshotPinManager::shared().pin(image, scaleFactor, screenFrame);
}

void InlineAreaCaptureModeTargets::recognizeText(const QImage& image, const QRectF& besideScreenRect) {
    OCRResultPopoverWindow::shared().recognize(image, besideScreenRect);
}

void InlineAreaCaptureModeTargets::detectQRCode(const QImage& image, const QRectF& besideScreenRect) {
    QRCodeResultPanel::detect(image, besideScreenRect);
}

void InlineAreaCaptureModeTargets::translate(const QImage& image, const QRectF& besideScreenRect) {
    TranslatePanel::translate(image, besideScreenRect);
}

void InlineAreaCaptureModeTargets::captureText() {
    if (m_viewModel)
        m_viewModel->captureOCR();
}

void InlineAreaCaptureModeTargets::captureScrolling(std::optional<QRectF> screenRect) {
    if (!m_viewModel)
        return;
    if (screenRect)
        m_viewModel->captureScrolling(*screenRect);
    else
        m_viewModel->captureScrolling();
}

void InlineAreaCaptureModeTargets::startRecording(std::optional<QRectF> screenRect) {
    if (!m_viewModel)
        return;
    if (screenRect)
        m_viewModel->startRecordingFlow(*screenRect);
    else
        m_viewModel->startRecordingFlow();
}

void InlineAreaCaptureModeTargets::notify(InlineAreaOutputNotice notice) {
    if (notice == InlineAreaOutputNotice::savedToClipboard) {
        AppToastManager::shared().show(L10n::CaptureOutput::savedToClipboard(), AppToastStyle::success,
                                       AppToastPosition::bottomCenter, 1.6, AppToastVariant::compact,
                                       AppToastIconMode::symbol);
        return;
    }
    const QString message = notice == InlineAreaOutputNotice::copyImageFailed
                                ? L10n::CaptureOutput::copyImageFailed()
                                : L10n::CaptureOutput::renderFailed();
    AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 2.5,
                                   AppToastVariant::regular, AppToastIconMode::symbol);
}
