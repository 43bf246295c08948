#pragma once

#include "SmartElementCaptureController.h"

// What the capture orchestration offers the performer: capture, save and announce a rectangle
// (global y-up points).
class SmartElementRectCapturing {
public:
    virtual ~SmartElementRectCapturing() = default;
    virtual QCoro::Task<void> captureSmartElement(QRectF rect) = 0;
};

class SmartElementCapturePerformer : public SmartElementCapturePerforming {
public:
    using ViewModelProvider = std::function<SmartElementRectCapturing*()>;
    explicit SmartElementCapturePerformer(ViewModelProvider viewModelProvider)
        : m_viewModelProvider(std::move(viewModelProvider)) {}

    QCoro::Task<void> captureRect(QRectF rect) override;

    // What the shared controller's performer asks; the application sets it to its view model.
    static ViewModelProvider& defaultViewModelProvider() {
        static ViewModelProvider provider;
        return provider;
    }

private:
    ViewModelProvider m_viewModelProvider;
};
