/*
 * Decides for each frame whether the zoom stage has to draw it and, if so, hands it to the
 * renderer with the camera state of that time. The constructor fixes the settings and derives the
 * padded canvas size, `prepare` checks that size and builds the renderer, and `compose` then reads
 * both. `prepare` must have succeeded before `compose` meets a frame that needs drawing.
 */
#include "Features/VideoEditor/Services/ZoomCompositor.h"

#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/ZoomCompositor.h"

#include <cmath>

// The general text also serves a value outside the enum. Without a `default` label the compiler
// can warn when a new enumerator is not handled.
QString localizedDescription(ZoomCompositorError error) {
    switch (error) {
    case ZoomCompositorError::noVideoTrack:
        return L10n::ZoomCompositor::noVideoTrack();
    case ZoomCompositorError::compositionFailed:
        break;
    }
    return L10n::ZoomCompositor::compositionFailed();
}

ZoomCompositor::ZoomCompositor(const QList<ZoomSegment>& zooms,
                               VideoEditorAutoFocusEngine::CameraPaths autoFocusPaths, QSizeF renderSize,
                               double frameDuration, double transitionDuration,
                               BackgroundStyle backgroundStyle, double backgroundPadding, double cornerRadius)
    : m_autoFocusPaths(std::move(autoFocusPaths)), m_renderSize(renderSize), m_frameDuration(frameDuration),
      m_transitionDuration(ZoomCalculator::clampTransitionDuration(transitionDuration)),
      m_backgroundStyle(std::move(backgroundStyle)), m_backgroundPadding(backgroundPadding),
      m_cornerRadius(cornerRadius) {
    // Disabled segments are dropped here, so `zooms()` and the camera lookup see enabled ones
    // only, in their given order.
    for (const auto& zoom : zooms)
        if (zoom.isEnabled)
            m_zooms.append(zoom);
    // `settings()` reads the members, so this has to wait until they are all initialised.
    m_paddedRenderSize = ZoomFrameRenderer::paddedRenderSize(settings());
}

ZoomFrameRenderer::Settings ZoomCompositor::settings() const {
    return {m_renderSize, m_backgroundStyle, m_backgroundPadding, m_cornerRadius};
}

bool ZoomCompositor::hasBackground() const {
    return ZoomFrameRenderer::hasBackground(settings());
}

std::expected<void, ZoomCompositorError> ZoomCompositor::prepare(QSize sourceSize,
                                                                 ZoomFrameRenderer::Dependencies deps) {
    const double limit = VideoEditorExportLayout::maximumEncodedDimension;
    // Tested apart because every comparison with a NaN is false, so the range checks below would
    // let one pass.
    const bool finite =
        std::isfinite(m_paddedRenderSize.width()) && std::isfinite(m_paddedRenderSize.height());
    if (!finite || m_paddedRenderSize.width() > limit || m_paddedRenderSize.height() > limit ||
        m_paddedRenderSize.width() < 1 || m_paddedRenderSize.height() < 1 || sourceSize.isEmpty()) {
        logErrorMessage(DiagnosticLogCategory::export_, QStringLiteral("Zoom compositor canvas refused"),
                        LogContext{{QStringLiteral("width"), QString::number(m_paddedRenderSize.width())},
                                   {QStringLiteral("height"), QString::number(m_paddedRenderSize.height())}});
        return std::unexpected(ZoomCompositorError::compositionFailed);
    }
    // The renderer paints its canvas while it is being built, so the cost falls here and not on
    // the first frame.
    m_renderer = std::make_shared<const ZoomFrameRenderer>(settings(), sourceSize, std::move(deps));
    return {};
}

VideoEditorCameraState ZoomCompositor::cameraState(double time) const {
    return VideoEditorAutoFocusEngine::resolvedCameraState(time, std::span(m_zooms.cbegin(), m_zooms.cend()),
                                                           m_autoFocusPaths, m_transitionDuration);
}

bool ZoomCompositor::needsRendering(QSize frameSize, const VideoEditorCameraState& state) const {
    // Differences of up to half a pixel count as equal: a 1920 wide frame fits a render width of
    // 1920.4 but not one of 1921. A background forces drawing at any zoom level, since the canvas
    // is then larger than the video.
    return std::abs(frameSize.width() - m_renderSize.width()) > 0.5 ||
           std::abs(frameSize.height() - m_renderSize.height()) > 0.5 ||
           state.zoomLevel > ZoomFrameRenderer::minimumRenderableZoomLevel || hasBackground();
}

std::shared_ptr<const ZoomPlanarFrame> ZoomCompositor::compose(const MoviePlanarFrame& source,
                                                               double time) const {
    const auto state = cameraState(time);
    // Returning before the assertion means that a frame passed through unchanged needs no
    // renderer.
    if (!needsRendering(source.size, state))
        return nullptr;
    Q_ASSERT(m_renderer);
    return m_renderer->renderPooled(source, state);
}
