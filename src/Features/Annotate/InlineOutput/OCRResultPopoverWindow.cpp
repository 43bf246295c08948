/*
 * Opens an Image to Text panel in one of two ways, and gives each call a model of its own. For an
 * image, the panel is presented first and recognition then runs as a detached coroutine that
 * reports through the model. For finished text, the model is filled before its view is built and
 * no recognition runs. Both return the model, shared with the view.
 */
#include "OCRResultPopoverWindow.h"

#include "ImageToTextPanelModel.h"
#include "ImageToTextPanelView.h"

namespace {

// Holds the model until its recognition ends, whether or not its panel is still shown.
QCoro::Task<void> runRecognition(std::shared_ptr<ImageToTextPanelModel> model, QImage image) {
    auto recognition = model->recognize(std::move(image));
    co_await recognition;
}

} // namespace

OCRResultPopoverWindow::OCRResultPopoverWindow(CaptureOutputPanelPresenter& presenter,
                                               CaptureOutputRecognition recognition)
    : m_presenter(presenter), m_recognition(std::move(recognition)) {}

OCRResultPopoverWindow& OCRResultPopoverWindow::shared() {
    static OCRResultPopoverWindow window(CaptureOutputPanelPresenter::shared());
    return window;
}

std::shared_ptr<ImageToTextPanelModel> OCRResultPopoverWindow::recognize(const QImage& image,
                                                                         const QRectF& besideScreenRect) {
    auto model = std::make_shared<ImageToTextPanelModel>(m_recognition);
    m_presenter.present(new ImageToTextPanelView(model, m_presenter.colorScheme()), panelSize,
                        besideScreenRect);
    // Started after the view has connected to the model, so even a result that comes without a
    // wait is seen. The dropped task keeps running, since QCoro tasks start at once and outlive
    // their handle.
    runRecognition(model, image);
    return model;
}

std::shared_ptr<ImageToTextPanelModel>
OCRResultPopoverWindow::present(const QString& text, const QList<QUrl>& detectedURLs, const QRectF& from,
                                std::optional<CaptureOutputScreen> on) {
    auto model = std::make_shared<ImageToTextPanelModel>(m_recognition);
    model->apply(text, detectedURLs);
    m_presenter.present(new ImageToTextPanelView(model, m_presenter.colorScheme()), panelSize, from, on);
    return model;
}
