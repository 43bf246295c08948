// The capture context of the selected region: prepared ahead, kept for the session.
#include "Platform/Foundation/UserDefaults.h"
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureCoordinator.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroTask>
#include <QWidget>

// ---- Capture context ----

void ScrollingCaptureCoordinator::prewarmCaptureContext(const QRectF& rect) {
    auto token = std::make_shared<int>(0);
    m_preparation = token;
    m_preparationRunning = true;
    [[maybe_unused]] auto task = [](QPointer<ScrollingCaptureCoordinator> self,
                                    std::shared_ptr<int> preparation, QRectF area) -> QCoro::Task<void> {
        auto preparing = self->prepare(area);
        CaptureExpected<PreparedAreaCaptureContext> result = co_await preparing;
        if (!self || self->m_preparation != preparation)
            co_return; // cancelled meanwhile: the context is for another rectangle or session
        self->m_preparationRunning = false;
        if (result)
            self->storeContext(*result);
        else
            logWarning(DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture prewarm failed"),
                       LogContext{{QStringLiteral("error"), result.error().localizedDescription()}});
    }(QPointer<ScrollingCaptureCoordinator>(this), token, rect);
}

QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> ScrollingCaptureCoordinator::prepare(QRectF rect) {
    CaptureExclusions exclusions;
    if (m_deps.defaults) {
        exclusions.desktopIcons = CaptureSettings::hideDesktopIcons.read(*m_deps.defaults);
        exclusions.desktopWidgets = CaptureSettings::hideDesktopWidgets.read(*m_deps.defaults);
    }
    exclusions.ownApplication = true; // our panels and borders never enter a frame
    if (!m_deps.prepareAreaCapture)
        co_return std::unexpected(CaptureFailure(CaptureError::noDisplayFound()));
    auto preparing = m_deps.prepareAreaCapture(rect, exclusions, m_prefetchedContentTask);
    co_return co_await preparing;
}

void ScrollingCaptureCoordinator::storeContext(const PreparedAreaCaptureContext& context) {
    m_preparedContext = context;
    // No window of the session is ever composed out of a frame: that reads the windows beneath
    // at another moment than the grab, and costs a redirection per frame without a compositing
    // manager. The border is a clear hole over the region; the panels and the preview stand
    // outside it, or are hidden for the grab where the screen has no room for them.
    for (QWidget* w : sessionWindows())
        m_preparedContext->contentFilter.exceptingWindowIDs.push_back(quint32(w->winId()));
    m_captureScaleFactor = std::max(context.scaleFactor, context.minimumOutputScaleFactor);
}

QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>>
ScrollingCaptureCoordinator::ensurePreparedCaptureContext() {
    QPointer<ScrollingCaptureCoordinator> self(this);
    if (m_preparedContext)
        co_return *m_preparedContext;
    // Wait for the preparation under way rather than starting a second one.
    while (self && m_preparationRunning && m_preparation) {
        auto pause = scrollingCaptureSleep(10);
        co_await pause;
    }
    if (!self)
        co_return std::unexpected(CaptureFailure(CaptureError::cancelled()));
    if (m_preparedContext)
        co_return *m_preparedContext;
    if (!m_selectedRect)
        co_return std::unexpected(CaptureFailure(CaptureError::cancelled()));
    const qint64 generation = m_sessionGeneration;
    auto preparing = prepare(*m_selectedRect);
    CaptureExpected<PreparedAreaCaptureContext> result = co_await preparing;
    if (!self)
        co_return std::unexpected(CaptureFailure(CaptureError::cancelled()));
    if (result && generation == m_sessionGeneration)
        storeContext(*result);
    co_return result;
}
