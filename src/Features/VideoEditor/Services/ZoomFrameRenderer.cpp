/*
 * Draws planar video frames onto a fixed canvas: each is cropped by the camera, scaled into the
 * video rectangle and, where corners are rounded, blended with the background. The constructor
 * does the costly work once, first the geometry, then the canvas, then the corner mask. Frames
 * then go through `drawVideo`, either into a fresh copy of the canvas (`render`) or into a picture
 * reused from a pool (`renderPooled`). Canvas and mask are only read from then on, while the
 * pool's free list changes under its mutex.
 */
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"

#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Platform/ImageFilters/PlanarScaling.h"
#include "Platform/Media/PlanarPictures.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Mixes the canvas back over the scaled video: mask 255 keeps the video, 0 restores the canvas.
// `out` and `canvas` share one offset, so they must have the same stride and size, whereas the
// mask is packed to the width of `area` and starts at its own first row. The top and bottom `band`
// rows are blended over their full width, because the rounded corners lie there.
void blendRows(uint8_t* out, int outStride, const uint8_t* canvas, const uint8_t* mask, QRect area,
               int band) {
    for (int row = 0; row < area.height(); ++row) {
        const bool fullRow = row < band || row >= area.height() - band;
        const ptrdiff_t offset = static_cast<ptrdiff_t>(area.y() + row) * outStride + area.x();
        uint8_t* o = out + offset;
        const uint8_t* c = canvas + offset;
        const uint8_t* m = mask + static_cast<ptrdiff_t>(row) * area.width();
        auto blend = [&](int x) {
            const int a = m[x];
            // Adding 127 rounds to the nearest value: video 200 over canvas 16 at mask 128 gives
            // 27759 / 255 = 108.
            if (a != 255)
                o[x] = static_cast<uint8_t>((o[x] * a + c[x] * (255 - a) + 127) / 255);
        };
        if (fullRow) {
            for (int x = 0; x < area.width(); ++x)
                blend(x);
        } else {
            // Only the antialiased side columns are partial away from the corners.
            for (int x = 0; x < std::min(2, area.width()); ++x)
                blend(x);
            // Starting no earlier than column 2 keeps a narrow area from being blended twice: at
            // width 3 the left loop takes columns 0 and 1, this one column 2.
            for (int x = std::max(2, area.width() - 2); x < area.width(); ++x)
                blend(x);
        }
    }
}

// The crop moved by less than half an output pixel so that its corner falls on one: while the
// zoom level holds, a moving camera then gives frames that are whole-pixel shifts of each other,
// which the encoder matches exactly instead of coding every frame's new interpolation afresh.
QRectF onOutputPixels(QRectF crop, QSizeF source, QSize output) {
    // Source pixels per output pixel. A 960 wide crop on 1920 output pixels gives 0.5, so a left
    // edge of 100.3 moves to 100.5; the clamp then keeps the moved crop inside the source.
    const double sx = crop.width() / std::max(1, output.width()),
                 sy = crop.height() / std::max(1, output.height());
    const double x =
        std::clamp(std::round(crop.x() / sx) * sx, 0.0, std::max(0.0, source.width() - crop.width()));
    const double y =
        std::clamp(std::round(crop.y() / sy) * sy, 0.0, std::max(0.0, source.height() - crop.height()));
    return {x, y, crop.width(), crop.height()};
}

void drawFilled(QPainter& p, const QImage& image, QSizeF target) {
    // The larger ratio covers the whole target, and the excess is cut off equally on both sides: a
    // 1000 × 1000 image on 1920 × 1080 is scaled by 1.92 and starts at y = -420.
    const double factor = std::max(target.width() / std::max(1.0, double(image.width())),
                                   target.height() / std::max(1.0, double(image.height())));
    const QSizeF scaled(image.width() * factor, image.height() * factor);
    const QPointF origin(-(scaled.width() - target.width()) / 2, -(scaled.height() - target.height()) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(origin, scaled), image);
}

} // namespace

// Only styles with an image URL use `picture`, and `absent` fills the area when it is null or
// empty. A style that fits none of the branches paints nothing, so the caller's own fill stays
// visible.
void drawZoomBackground(QPainter& p, QSize size, const BackgroundStyle& style, const QImage* picture,
                        QColor absent) {
    const QRect all(QPoint(0, 0), size);
    if (const auto* g = style.as<BackgroundStyle::Gradient>()) {
        const auto c = colors(g->preset);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, c[0].isValid() ? c[0] : QColor(Qt::black));
        gradient.setColorAt(1, c[1].isValid() ? c[1] : QColor(Qt::white));
        p.fillRect(all, gradient);
    } else if (const auto* s = style.as<BackgroundStyle::SolidColor>()) {
        p.fillRect(all, s->color.isValid() ? s->color : QColor(Qt::white));
    } else if (style.blurredEffectImageURL()) {
        if (picture && !picture->isNull())
            drawFilled(p, *picture, QSizeF(size));
        else
            p.fillRect(all, absent);
    }
}

// A new frame is black: luma 16 and neutral chroma 128. Rows are packed without padding, so each
// stride equals its plane's width.
ZoomPlanarFrame::ZoomPlanarFrame(QSize s) : size(s) {
    for (int i = 0; i < 3; ++i) {
        const QSize ps = planeSize(i);
        strides[i] = ps.width();
        planes[i].assign(static_cast<size_t>(ps.width()) * ps.height(), i == 0 ? 16 : 128);
    }
}

QSize ZoomPlanarFrame::planeSize(int plane) const {
    if (plane == 0)
        return size;
    // Odd sizes round up so that the last luma column and row still have chroma: 5 × 3 gives 3 ×
    // 2.
    return {(size.width() + 1) / 2, (size.height() + 1) / 2};
}

// The view borrows the planes, so it is valid only while this frame lives and its buffers are not
// reallocated.
MoviePlanarFrame ZoomPlanarFrame::view() const {
    MoviePlanarFrame f;
    f.size = size;
    for (int i = 0; i < 3; ++i) {
        f.planes[i] = planes[i].data();
        f.strides[i] = strides[i];
    }
    return f;
}

ZoomPlanarFrame ZoomPlanarFrame::fromImage(const QImage& image) {
    ZoomPlanarFrame f(image.size());
    if (image.isNull())
        return f;
    // The target points into the new frame's own planes, so the conversion writes there without
    // another copy.
    PlanarPictures::Target target{f.size, {}, {}};
    for (int i = 0; i < 3; ++i) {
        target.planes[i] = f.planes[i].data();
        target.strides[i] = f.strides[i];
    }
    if (auto converted = PlanarPictures::fromImage(image, target); !converted) {
        logWarning(DiagnosticLogCategory::export_, QStringLiteral("Picture could not be converted; black"),
                   LogContext{{QStringLiteral("error"), converted.error().message}});
        // Starting again from a new frame discards whatever a failed conversion had already
        // written.
        f = ZoomPlanarFrame(image.size());
    }
    return f;
}

QImage ZoomPlanarFrame::toImage() const {
    auto image = PlanarPictures::toImage(view());
    return image ? *image : QImage();
}

ZoomFrameRenderer::Dependencies ZoomFrameRenderer::standardDependencies() {
    return {[](const QUrl& url) -> std::optional<QImage> {
                // Pictures are read from local files only; another kind of URL counts as a picture
                // that could not be read.
                if (!url.isLocalFile())
                    return std::nullopt;
                return SystemWallpaperManager::createDownsampledImage(url.toLocalFile(),
                                                                      WallpaperQualityConfig::maxResolution);
            },
            [](QImage& image, double sigma) {
                return ImageFilters::shared().gaussianBlur(image, sigma, 0, ImageFilters::Border::replicate);
            }};
}

bool ZoomFrameRenderer::standardCropAndScale(const ImageFilters::Planes420& source, QRectF crop,
                                             const ImageFilters::MutablePlanes420& target) {
    return ImageFilters::shared().croppedScaled420(source, crop, target);
}

// Both are needed: a style without padding would have no visible border, and padding without a
// style adds no canvas.
bool ZoomFrameRenderer::hasBackground(const Settings& s) {
    return !s.backgroundStyle.isNone() && s.backgroundPadding > 0;
}

QSizeF ZoomFrameRenderer::paddedRenderSize(const Settings& s) {
    if (!hasBackground(s))
        return s.renderSize;
    // The padding counts on both sides, so 40 around 1920 × 1080 gives 2000 × 1160.
    return {s.renderSize.width() + 2 * s.backgroundPadding, s.renderSize.height() + 2 * s.backgroundPadding};
}

// The setting is measured against the canvas's shorter side and shrinks with the video: 20 on a
// 1080 canvas becomes 10 for a video whose shorter side is 540. Half the shorter side is the upper
// limit, and the floor of 1 prevents a division by 0.
double ZoomFrameRenderer::effectiveCornerRadius(double setting, QSizeF rect, QSizeF canvas) {
    const double shorter = std::min(rect.width(), rect.height());
    const double canvasShorter = std::max(std::min(canvas.width(), canvas.height()), 1.0);
    return std::max(0.0, std::min(shorter / 2, setting * shorter / canvasShorter));
}

ZoomFrameRenderer::ZoomFrameRenderer(Settings settings, QSize sourceSize, Dependencies deps)
    : m_settings(std::move(settings)), m_sourceSize(sourceSize),
      m_cropAndScale(std::move(deps.cropAndScale)) {
    const QSizeF padded = paddedRenderSize(m_settings);
    m_canvasSize = QSize(std::max(1, static_cast<int>(std::lround(padded.width()))),
                         std::max(1, static_cast<int>(std::lround(padded.height()))));
    // The fit is made within the unpadded size, then moved by the padding, so the border never
    // changes the video's scale.
    m_fitted = VideoEditorExportLayout::aspectFitRect(QSizeF(sourceSize), m_settings.renderSize);
    if (hasBackground(m_settings))
        m_fitted.translate(m_settings.backgroundPadding, m_settings.backgroundPadding);
    // Even origin, so the chroma planes start on a whole sample.
    int x0 = 2 * static_cast<int>(std::lround(m_fitted.x() / 2));
    int y0 = 2 * static_cast<int>(std::lround(m_fitted.y() / 2));
    // The largest even origin still inside the canvas: 1918 for a width of 1920. This leaves at
    // least one pixel to its right, so the lower bound `x0 + 1` below cannot exceed the canvas
    // width, which `std::clamp` requires.
    x0 = std::clamp(x0, 0, std::max(0, (m_canvasSize.width() - 1) & ~1));
    y0 = std::clamp(y0, 0, std::max(0, (m_canvasSize.height() - 1) & ~1));
    const int x1 = std::clamp(static_cast<int>(std::lround(m_fitted.right())), x0 + 1, m_canvasSize.width());
    const int y1 =
        std::clamp(static_cast<int>(std::lround(m_fitted.bottom())), y0 + 1, m_canvasSize.height());
    m_video = QRect(x0, y0, x1 - x0, y1 - y0);
    buildCanvas(deps);
    if (hasBackground(m_settings) && m_settings.cornerRadius > 0)
        buildMask();
}

void ZoomFrameRenderer::buildCanvas(const Dependencies& deps) {
    m_canvasImage = QImage(m_canvasSize, QImage::Format_ARGB32_Premultiplied);
    // Without a background this black is the final canvas, and it shows as bars where the video's
    // shape differs from the render size.
    m_canvasImage.fill(Qt::black);
    if (hasBackground(m_settings)) {
        const auto& style = m_settings.backgroundStyle;
        const auto url = style.blurredEffectImageURL();
        std::optional<QImage> picture;
        if (url) {
            // Read once per export: a failure leaves the black canvas for every frame.
            picture = deps.loadWallpaper ? deps.loadWallpaper(*url) : std::nullopt;
            if (picture && picture->isNull())
                picture.reset();
            if (!picture)
                logWarning(DiagnosticLogCategory::export_,
                           QStringLiteral("Zoom background picture could not be read; black canvas"),
                           LogContext{{QStringLiteral("file"), url->fileName()}});
        }
        {
            // The inner scope ends the painter before the blur and the conversion work on the same
            // image.
            QPainter p(&m_canvasImage);
            drawZoomBackground(p, m_canvasSize, style, picture ? &*picture : nullptr, Qt::black);
        }
        // The blur runs on the filled canvas and not on the loaded picture, so its strength is in
        // canvas pixels whatever the picture's own size.
        if (picture && style.as<BackgroundStyle::Blurred>() && deps.blur)
            deps.blur(m_canvasImage, wallpaperBlurSigma);
    }
    m_canvas = ZoomPlanarFrame::fromImage(m_canvasImage);
}

// Leaves the mask empty when the radius comes out as 0, which `drawVideo` takes as the sign to
// skip blending. The shape follows the unrounded fitted rectangle, so an edge between two pixels
// gets partial coverage.
void ZoomFrameRenderer::buildMask() {
    m_radius = effectiveCornerRadius(m_settings.cornerRadius, m_fitted.size(), m_settings.renderSize);
    if (m_radius <= 0)
        return;
    QImage mask(m_video.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(m_fitted.translated(-m_video.topLeft()), m_radius, m_radius);
    }
    const int w = m_video.width(), h = m_video.height();
    m_mask[0].resize(static_cast<size_t>(w) * h);
    // Copied row by row because QImage pads its scan lines to four bytes while the mask is packed.
    for (int y = 0; y < h; ++y)
        std::memcpy(m_mask[0].data() + static_cast<size_t>(y) * w, mask.constScanLine(y), w);
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    m_mask[1].resize(static_cast<size_t>(cw) * ch);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            // Each chroma sample takes the rounded mean of the luma mask samples it covers: 255,
            // 255, 255 and 0 give 767 / 4 = 191. At an odd right or bottom edge only the samples
            // that exist are counted, and there is at least one, so `n` is never 0.
            int sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (2 * cx + dx < w && 2 * cy + dy < h) {
                        sum += m_mask[0][static_cast<size_t>(2 * cy + dy) * w + 2 * cx + dx];
                        ++n;
                    }
            m_mask[1][static_cast<size_t>(cy) * cw + cx] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    // The rounded part ends within the radius, and the extra rows take in the antialiased edge and
    // the fractional offset: 12.3 gives 15 rows.
    m_maskBand = static_cast<int>(std::ceil(m_radius)) + 2;
}

ZoomPlanarFrame ZoomFrameRenderer::render(const MoviePlanarFrame& source,
                                          const VideoEditorCameraState& state) const {
    ZoomPlanarFrame out = m_canvas;
    drawVideo(out, source, state);
    return out;
}

// A reused picture needs no fresh canvas copy: what surrounds the video rectangle is the same in
// every frame, and `drawVideo` writes over the rest. Only a source without pixels needs the canvas
// restored, because `drawVideo` then returns at once.
std::shared_ptr<const ZoomPlanarFrame>
ZoomFrameRenderer::renderPooled(const MoviePlanarFrame& source, const VideoEditorCameraState& state) const {
    std::unique_ptr<ZoomPlanarFrame> picture;
    {
        // The lock covers just the removal from the free list, so several threads can draw at the
        // same time, each into a picture of its own.
        std::lock_guard lock(m_pool->mutex);
        if (!m_pool->free.empty()) {
            picture = std::move(m_pool->free.back());
            m_pool->free.pop_back();
        }
    }
    if (!picture)
        picture = std::make_unique<ZoomPlanarFrame>(m_canvas);
    else if (source.size.width() < 1 || source.size.height() < 1)
        *picture = m_canvas; // nothing is drawn over what the last frame left
    drawVideo(*picture, source, state);
    // The deleter puts the picture back on the free list instead of freeing it. It runs on
    // whichever thread drops the last holder, hence the lock.
    return std::shared_ptr<const ZoomPlanarFrame>(
        picture.release(), [pool = m_pool](const ZoomPlanarFrame* done) {
            std::lock_guard lock(pool->mutex);
            pool->free.emplace_back(const_cast<ZoomPlanarFrame*>(done));
        });
}

void ZoomFrameRenderer::drawVideo(ZoomPlanarFrame& out, const MoviePlanarFrame& source,
                                  const VideoEditorCameraState& state) const {
    const QSize size = source.size;
    if (size.width() < 1 || size.height() < 1)
        return;
    const int w = m_video.width(), h = m_video.height();
    // Up to the threshold the whole source is used, so no snapping to output pixels is needed.
    const QRectF crop =
        state.zoomLevel > minimumRenderableZoomLevel
            ? onOutputPixels(ZoomCalculator::calculateCropRect(state.center, state.zoomLevel, QSizeF(size)),
                             QSizeF(size), m_video.size())
            : QRectF(QPointF(0, 0), QSizeF(size));
    // The video's origin is even, so halving it is exact. The size rounds up as in the chroma
    // mask, which must match this rectangle sample for sample.
    const QRect chroma(m_video.x() / 2, m_video.y() / 2, (w + 1) / 2, (h + 1) / 2);
    ImageFilters::Planes420 from{size, {}, {}};
    ImageFilters::MutablePlanes420 to{m_video.size(), {}, {}};
    for (int i = 0; i < 3; ++i) {
        const QPoint origin = i == 0 ? m_video.topLeft() : chroma.topLeft();
        from.planes[i] = source.planes[i];
        from.strides[i] = source.strides[i];
        // Points at the video rectangle's first sample within the full plane, while the stride
        // stays that of the whole canvas, so scaling leaves the border untouched.
        to.planes[i] =
            out.planes[i].data() + static_cast<ptrdiff_t>(origin.y()) * out.strides[i] + origin.x();
        to.strides[i] = out.strides[i];
    }
    if (!m_cropAndScale || !m_cropAndScale(from, crop, to)) {
        // Without the filters' threads, the same bands on this one.
        if (const auto plan = PlanarScaling::plan(from, crop, to))
            for (int band = 0; band < PlanarScaling::bands; ++band)
                PlanarScaling::runBand(*plan, band);
    }
    // Blending has to follow scaling, since it mixes the canvas into the video samples just
    // written.
    if (!m_mask[0].empty()) {
        blendRows(out.planes[0].data(), out.strides[0], m_canvas.planes[0].data(), m_mask[0].data(), m_video,
                  m_maskBand);
        // Both chroma planes share the half-size mask, and the band is halved with a row to spare:
        // 15 luma rows become 8.
        for (int plane = 1; plane < 3; ++plane)
            blendRows(out.planes[plane].data(), out.strides[plane], m_canvas.planes[plane].data(),
                      m_mask[1].data(), chroma, m_maskBand / 2 + 1);
    }
}
