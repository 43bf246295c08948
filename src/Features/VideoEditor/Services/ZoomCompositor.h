#pragma once

#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"
#include "Shared/Models/BackgroundStyle.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

enum class ZoomCompositorError { noVideoTrack, compositionFailed };
QString localizedDescription(ZoomCompositorError error);

// The zoom stage of an export: for each source frame and its time on the exported timeline, either
// the frame itself (nothing to do) or the frame drawn through the camera of that instant. After
// `prepare`, `compose` only reads, so the export may call it from several threads.
class ZoomCompositor {
public:
    ZoomCompositor(const QList<ZoomSegment>& zooms, VideoEditorAutoFocusEngine::CameraPaths autoFocusPaths,
                   QSizeF renderSize, double frameDuration, double transitionDuration,
                   BackgroundStyle backgroundStyle, double backgroundPadding, double cornerRadius);

    const QList<ZoomSegment>& zooms() const { return m_zooms; }
    const VideoEditorAutoFocusEngine::CameraPaths& autoFocusPaths() const { return m_autoFocusPaths; }
    QSizeF renderSize() const { return m_renderSize; }
    double frameDuration() const { return m_frameDuration; }
    double transitionDuration() const { return m_transitionDuration; }
    const BackgroundStyle& backgroundStyle() const { return m_backgroundStyle; }
    double backgroundPadding() const { return m_backgroundPadding; }
    double cornerRadius() const { return m_cornerRadius; }
    QSizeF paddedRenderSize() const { return m_paddedRenderSize; }
    bool hasBackground() const;

    // Refuses a canvas the encoder cannot take; draws the background once for frames of this size.
    std::expected<void, ZoomCompositorError>
    prepare(QSize sourceSize,
            ZoomFrameRenderer::Dependencies deps = ZoomFrameRenderer::standardDependencies());

    VideoEditorCameraState cameraState(double time) const;
    bool needsRendering(QSize frameSize, const VideoEditorCameraState& state) const;
    // Null: the source frame is the output, unchanged. The picture is the renderer's, lent until
    // its last holder lets go.
    std::shared_ptr<const ZoomPlanarFrame> compose(const MoviePlanarFrame& source, double time) const;

    const ZoomFrameRenderer* renderer() const { return m_renderer.get(); }

private:
    ZoomFrameRenderer::Settings settings() const;

    QList<ZoomSegment> m_zooms;
    VideoEditorAutoFocusEngine::CameraPaths m_autoFocusPaths;
    QSizeF m_renderSize;
    double m_frameDuration = 0;
    double m_transitionDuration = 0;
    BackgroundStyle m_backgroundStyle;
    double m_backgroundPadding = 0;
    double m_cornerRadius = 0;
    QSizeF m_paddedRenderSize;
    std::shared_ptr<const ZoomFrameRenderer> m_renderer;
};
