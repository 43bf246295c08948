#pragma once

#include "CaptureOutputRecognition.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>

class CaptureOutputPanelPresenter;
class QRCodeResultPanelModel;

// The entry point of the QR code panel.
namespace QRCodeResultPanel {

inline const QSizeF panelSize{360, 260};

// Opens on "Reading QR code…" and reads the codes afterwards; returns at once.
std::shared_ptr<QRCodeResultPanelModel> detect(const QImage& image, const QRectF& besideScreenRect);
std::shared_ptr<QRCodeResultPanelModel> detect(const QImage& image, const QRectF& besideScreenRect,
                                               CaptureOutputPanelPresenter& presenter,
                                               CaptureOutputRecognition recognition);

} // namespace QRCodeResultPanel
