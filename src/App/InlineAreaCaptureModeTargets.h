#pragma once

#include "Features/Annotate/InlineArea/InlineAreaOutputTargets.h"

#include <QPointer>

class ScreenCaptureViewModel;

// The outputs the capture view model itself offers: scrolling capture, recording and text
// capture take over through it. Pinned windows, the recognition panels and the toasts are not
// part of this build yet and are logged as such.
class InlineAreaCaptureModeTargets : public InlineAreaOutputTargets {
public:
    explicit InlineAreaCaptureModeTargets(ScreenCaptureViewModel& viewModel);

    void pin(const QImage&, double, const QRectF&) override;
    void recognizeText(const QImage&, const QRectF&) override;
    void detectQRCode(const QImage&, const QRectF&) override;
    void translate(const QImage&, const QRectF&) override;
    void captureText() override;
    void captureScrolling(std::optional<QRectF> screenRect) override;
    void startRecording(std::optional<QRectF> screenRect) override;
    void notify(InlineAreaOutputNotice notice) override;

private:
    QPointer<ScreenCaptureViewModel> m_viewModel;
};
