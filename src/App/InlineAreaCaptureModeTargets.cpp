#include "InlineAreaCaptureModeTargets.h"

#include "Features/Capture/ScreenCaptureViewModel.h"
#include "Services/Capture/PostCaptureCollaborators.h"

InlineAreaCaptureModeTargets::InlineAreaCaptureModeTargets(ScreenCaptureViewModel& viewModel)
    : m_viewModel(&viewModel) {}

void InlineAreaCaptureModeTargets::pin(const QImage&, double, const QRectF&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("screenshotPin"));
}

void InlineAreaCaptureModeTargets::recognizeText(const QImage&, const QRectF&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("ocrResultPanel"));
}

void InlineAreaCaptureModeTargets::detectQRCode(const QImage&, const QRectF&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("qrCodeResultPanel"));
}

void InlineAreaCaptureModeTargets::translate(const QImage&, const QRectF&) {
    UnbuiltPostCaptureCollaborators::logUnbuilt(QStringLiteral("translatePanel"));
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
    UnbuiltPostCaptureCollaborators::logUnbuilt(
        notice == InlineAreaOutputNotice::savedToClipboard  ? QStringLiteral("savedToClipboardToast")
        : notice == InlineAreaOutputNotice::copyImageFailed ? QStringLiteral("copyImageFailedToast")
                                                            : QStringLiteral("renderFailedToast"));
}
