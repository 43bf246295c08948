#pragma once

#include "CaptureOutputPanelPresenter.h"
#include "CaptureOutputRecognition.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <memory>
#include <optional>

class ImageToTextPanelModel;

// The entry point of the Image to Text panel: recognizing a captured area, or showing a text
// already recognized elsewhere.
class OCRResultPopoverWindow {
public:
    static inline const QSizeF panelSize{380, 380};

    explicit OCRResultPopoverWindow(CaptureOutputPanelPresenter& presenter,
                                    CaptureOutputRecognition recognition = {});
    static OCRResultPopoverWindow& shared();

    // Opens on "Extracting content…" and recognizes afterwards; returns at once.
    std::shared_ptr<ImageToTextPanelModel> recognize(const QImage& image, const QRectF& besideScreenRect);
    std::shared_ptr<ImageToTextPanelModel> present(const QString& text, const QList<QUrl>& detectedURLs,
                                                   const QRectF& from, std::optional<CaptureOutputScreen> on);

private:
    CaptureOutputPanelPresenter& m_presenter;
    CaptureOutputRecognition m_recognition;
};
