/*
 * Supplies the output panel tests with a fake screen, results that are ready at once and results
 * that wait for the test.
 */
#pragma once

#include "Features/Annotate/InlineOutput/CaptureOutputPanel.h"
#include "Features/Annotate/InlineOutput/CaptureOutputPanelPresenter.h"
#include "Features/Annotate/InlineOutput/CaptureOutputRecognition.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <gtest/gtest.h>
#include <memory>

// One 1440 x 900 screen with a 25 point bar at the top, the primary at the root's origin.
inline CaptureOutputPanelPresenter::Dependencies
testPresenterDependencies(ColorScheme scheme = ColorScheme::light) {
    CaptureOutputPanelPresenter::Dependencies deps;
    const CaptureOutputScreen screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
    // The functions outlive this call, so each captures its value by copy.
    deps.screens = [screen] { return QList<CaptureOutputScreen>{screen}; };
    deps.mainScreen = [screen] { return std::optional(screen); };
    // The height of 900 is what turns y-up frames into root coordinates: a top edge at 600 becomes
    // 900 - 600 = 300.
    deps.screenSpace = [] { return ScreenSpace(QRect(0, 0, 1440, 900)); };
    deps.colorScheme = [scheme] { return scheme; };
    return deps;
}

// A result that arrives when the test releases it.
template <typename T> struct PendingResult {
    // QPromise cannot be copied; sharing it lets copies of this struct refer to the same result.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    PendingResult() { promise->start(); }
    QCoro::Task<T> wait() const {
        // The future lives in the coroutine's own frame, so the wait does not need this object
        // again once it has begun.
        QFuture<T> future = promise->future();
        co_return co_await future;
    }
    void release(T value) {
        // The value has to be stored before finish(), which wakes the waiter. One release per
        // object.
        promise->addResult(std::move(value));
        promise->finish();
    }
};

inline QCoro::Task<OCRProviderResult> readyText(OCRProviderResult result) {
    co_return result;
}

inline QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>>
readyCodes(std::expected<QRCodeDetectionResult, BarcodeReaderError> result) {
    co_return result;
}

inline OCRResult textResult(const QString& text) {
    OCRResult r;
    r.text = text;
    return r;
}
