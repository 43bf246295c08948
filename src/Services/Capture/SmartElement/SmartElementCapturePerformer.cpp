/*
 * Asks the provider for its capture object on each call and waits for that object's capture to
 * end; without one it logs a warning and finishes.
 */
#include "SmartElementCapturePerformer.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

QCoro::Task<void> SmartElementCapturePerformer::captureRect(QRectF rect) {
    SmartElementRectCapturing* viewModel = m_viewModelProvider ? m_viewModelProvider() : nullptr;
    if (!viewModel) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Smart element capture skipped: screen capture view model unavailable"));
        co_return;
    }
    auto capture = viewModel->captureSmartElement(rect);
    co_await capture;
}
