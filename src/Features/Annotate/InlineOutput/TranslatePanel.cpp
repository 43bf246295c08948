/*
 * Creates the translate model, presents a view on it and starts recognition without waiting for
 * the result. The short overload supplies the shared presenter and engine, the standard defaults
 * and an empty recognition, which the model replaces with the system one.
 */
#include "TranslatePanel.h"

#include "CaptureOutputPanelPresenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Translation/TranslationEngine.h"
#include "TranslatePanelModel.h"
#include "TranslatePanelView.h"

namespace TranslatePanel {

namespace {
// Takes the shared pointer by value, so the coroutine keeps the model alive until recognition
// ends, even if the panel closes first.
QCoro::Task<void> runRecognition(std::shared_ptr<TranslatePanelModel> model, QImage image) {
    auto recognition = model->recognize(std::move(image));
    co_await recognition;
}
} // namespace

std::shared_ptr<TranslatePanelModel> translate(const QImage& image, const QRectF& besideScreenRect) {
    return translate(image, besideScreenRect, CaptureOutputPanelPresenter::shared(), UserDefaults::standard(),
                     TranslationEngine::shared(), {});
}

std::shared_ptr<TranslatePanelModel> translate(const QImage& image, const QRectF& besideScreenRect,
                                               CaptureOutputPanelPresenter& presenter, UserDefaults& defaults,
                                               TranslationEngine& engine,
                                               CaptureOutputRecognition recognition) {
    auto model = std::make_shared<TranslatePanelModel>(defaults, engine, std::move(recognition));
    presenter.present(new TranslatePanelView(model, presenter.colorScheme()), panelSize, besideScreenRect);
    // Started after the view is built, so the view is already connected when the first phase
    // change is signalled.
    runRecognition(model, image);
    return model;
}

} // namespace TranslatePanel
