#pragma once

#include "Features/Annotate/InlineArea/InlineAreaOutputTargets.h"

#include <QPointer>

class ScreenCaptureViewModel;

// Where the in-place capture's results go: pinned windows, the recognition panels and the toasts;
// scrolling capture, recording and text capture take over through the capture view model.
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
