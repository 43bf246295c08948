#pragma once

#include "Features/VideoEditor/Models/VideoEditorCameraState.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Platform/Media/MovieWriter.h"
#include "Shared/Models/BackgroundStyle.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A limited-range BT.709 4:2:0 picture that owns its planes.
struct ZoomPlanarFrame {
    QSize size;
    std::array<std::vector<uint8_t>, 3> planes;
    int strides[3] = {};

    explicit ZoomPlanarFrame(QSize size = {});
    QSize planeSize(int plane) const;
    MoviePlanarFrame view() const;
    // Converted from any QImage as the movie writer converts its frames; alpha is laid over
    // black. Black when the conversion is not to be had.
    static ZoomPlanarFrame fromImage(const QImage& image);
    // Null when the conversion is not to be had.
    QImage toImage() const;
};

class QPainter;

// The canvas fill of a style over (0, 0, size): the gradient from the top-left to the bottom-right
// corner, a picture scaled to fill and cropped about its centre (`absent` when there is none), a
// colour; nothing for none.
void drawZoomBackground(QPainter& painter, QSize size, const BackgroundStyle& style, const QImage* picture,
                        QColor absent);

// Draws one export's zoomed frames: the crop of the camera state scaled back, fitted into the
// render size, corners rounded and placed on the padded background. The canvas and the corner
// mask are made once, so `render` only reads shared state and may run on several threads.
class ZoomFrameRenderer {
public:
    struct Settings {
        QSizeF renderSize;
        BackgroundStyle backgroundStyle;
        double backgroundPadding = 0;
        double cornerRadius = 0;
    };
    struct Dependencies {
        // A wallpaper picture at most 2048 pixels a side; none when it cannot be read.
        std::function<std::optional<QImage>(const QUrl&)> loadWallpaper;
        std::function<bool(QImage&, double sigma)> blur;
        // The crop-and-scale of the three planes, called from every thread that renders; false
        // leaves the same work to the rendering thread alone.
        std::function<bool(const ImageFilters::Planes420&, QRectF crop,
                           const ImageFilters::MutablePlanes420&)>
            cropAndScale = standardCropAndScale;
    };
    static bool standardCropAndScale(const ImageFilters::Planes420& source, QRectF crop,
                                     const ImageFilters::MutablePlanes420& target);
    static Dependencies standardDependencies();

    static constexpr double minimumRenderableZoomLevel = 1.0001;
    static constexpr double wallpaperBlurSigma = 20;

    ZoomFrameRenderer(Settings settings, QSize sourceSize, Dependencies deps = standardDependencies());

    static bool hasBackground(const Settings& settings);
    static QSizeF paddedRenderSize(const Settings& settings);
    // min(half the shorter side, the setting scaled by the rectangle's shorter side against the canvas's).
    static double effectiveCornerRadius(double setting, QSizeF rect, QSizeF canvas);

    QSize canvasSize() const { return m_canvasSize; }
    // The video's place on the canvas before rounding, and the whole pixels it covers.
    QRectF fittedRect() const { return m_fitted; }
    QRect videoRect() const { return m_video; }
    double cornerRadius() const { return m_radius; }
    const QImage& canvasImage() const { return m_canvasImage; }

    ZoomPlanarFrame render(const MoviePlanarFrame& source, const VideoEditorCameraState& state) const;
    // The same picture in one of the renderer's own: a picture handed back keeps the canvas around
    // the video rectangle, so only that rectangle is drawn again, without a new 3 MB picture and
    // canvas copy a frame. It goes back once its last holder lets go, also after the renderer.
    std::shared_ptr<const ZoomPlanarFrame> renderPooled(const MoviePlanarFrame& source,
                                                        const VideoEditorCameraState& state) const;

private:
    struct Pool {
        std::mutex mutex;
        std::vector<std::unique_ptr<ZoomPlanarFrame>> free;
    };
    void buildCanvas(const Dependencies& deps);
    void buildMask();
    // The video rectangle of `out`, which holds the canvas elsewhere.
    void drawVideo(ZoomPlanarFrame& out, const MoviePlanarFrame& source,
                   const VideoEditorCameraState& state) const;

    Settings m_settings;
    QSize m_sourceSize;
    QSize m_canvasSize;
    QRectF m_fitted;
    QRect m_video;
    double m_radius = 0;
    QImage m_canvasImage;
    ZoomPlanarFrame m_canvas;
    std::function<bool(const ImageFilters::Planes420&, QRectF, const ImageFilters::MutablePlanes420&)>
        m_cropAndScale;
    // Coverage of the video rectangle (luma and chroma); empty when no corner is rounded.
    std::vector<uint8_t> m_mask[2];
    int m_maskBand = 0; // rows at the top and bottom that need blending
    std::shared_ptr<Pool> m_pool = std::make_shared<Pool>();
};
