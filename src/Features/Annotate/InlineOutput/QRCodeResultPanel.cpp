/*
 * Presents a QR code panel and then starts reading the image in a detached coroutine, whose result
 * reaches the view through the model they share. The short overload fills in the shared presenter
 * and a default recognition.
 */
#include "QRCodeResultPanel.h"

#include "CaptureOutputPanelPresenter.h"
#include "QRCodeResultPanelModel.h"
#include "QRCodeResultPanelView.h"

namespace QRCodeResultPanel {

namespace {
// The model is taken by value: the coroutine's own reference keeps it alive across the wait, even
// when the panel is gone by then.
QCoro::Task<void> runDetection(std::shared_ptr<QRCodeResultPanelModel> model, QImage image) {
    auto detection = model->detect(std::move(image));
    co_await detection;
}
} // namespace

std::shared_ptr<QRCodeResultPanelModel> detect(const QImage& image, const QRectF& besideScreenRect) {
    return detect(image, besideScreenRect, CaptureOutputPanelPresenter::shared(), {});
}

std::shared_ptr<QRCodeResultPanelModel> detect(const QImage& image, const QRectF& besideScreenRect,
                                               CaptureOutputPanelPresenter& presenter,
                                               CaptureOutputRecognition recognition) {
    auto model = std::make_shared<QRCodeResultPanelModel>(std::move(recognition));
    presenter.present(new QRCodeResultPanelView(model, presenter.colorScheme()), panelSize, besideScreenRect);
    runDetection(model, image);
    return model;
}

} // namespace QRCodeResultPanel
