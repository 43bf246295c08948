/*
 * Previews the exported picture: zoomPreviewGeometry scales the export's padding, corners and
 * shadow to the widget, and paintEvent draws background, shadow, video frame and zoom badge in
 * that order. Changes of time and zoom go through updateZoomState, which stores the camera's level
 * and centre for painting. Layout changes and a new zoom level also reach requestFrameSize, which
 * tells the player how large its frames should be. The background and shadow are cached as images
 * and rebuilt when their inputs change.
 */
#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Features/VideoEditor/Services/ZoomFrameRenderer.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The largest size of this width-to-height ratio inside the offered one: in 400x400 a ratio of 2
// gives 400x200 and 0.5 gives 200x400. It divides by the height and the ratio, so the caller
// checks for positive sizes first.
QSizeF fitted(double aspect, QSizeF offered) {
    if (aspect < offered.width() / offered.height())
        return {aspect * offered.height(), offered.height()};
    return {offered.width(), offered.width() / aspect};
}

bool positive(QSizeF s) {
    return s.width() > 0 && s.height() > 0;
}

const QColor missingPicture(128, 128, 128);

} // namespace

// Takes lengths in export pixels and returns them in widget units through a single scale factor;
// callers pass the export size as e. If e or the offered size is empty, nothing is divided and the
// canvas is the whole offered area.
ZoomPreviewGeometry zoomPreviewGeometry(QSizeF e, QSizeF natural, QSizeF offered, double padding,
                                        double cornerRadius, double shadowIntensity,
                                        const BackgroundStyle& style) {
    ZoomPreviewGeometry g;
    const bool sized = positive(e) && positive(offered);
    if (sized) {
        const QSizeF f = fitted(e.width() / e.height(), offered);
        g.scale = std::min(f.width() / e.width(), f.height() / e.height());
    }
    g.padding = g.scale * padding;
    g.cornerRadius = g.scale * cornerRadius;
    g.shadowRadius = g.scale * shadowIntensity * 20;
    g.shadowOffset = g.scale * shadowIntensity * 10;
    // The padding is added around the export before fitting. With e 1920x1080, 960x540 offered and
    // a padding of 60, the scale is 0.5, the ratio 2040 / 1200 = 1.7, the canvas 918x540 and, less
    // 30 on each side, the available area 858x480.
    g.canvas = sized ? fitted((e.width() + 2 * padding) / (e.height() + 2 * padding), offered) : offered;
    // Padding wider than half the canvas leaves an empty area and not a negative one.
    g.available = {std::max(g.canvas.width() - 2 * g.padding, 0.0),
                   std::max(g.canvas.height() - 2 * g.padding, 0.0)};
    g.video = VideoEditorExportLayout::aspectFitRect(natural, g.available).size();
    // Without a background style a layer is still needed when the fitted video and the export
    // differ by more than half a pixel in either direction; smaller differences count as rounding.
    if (style.isNone()) {
        const QSizeF inExport = VideoEditorExportLayout::aspectFitRect(natural, e).size();
        g.neutralCanvas =
            std::abs(inExport.width() - e.width()) > 0.5 || std::abs(inExport.height() - e.height()) > 0.5;
    }
    g.backgroundLayer = !style.isNone() || g.neutralCanvas;
    return g;
}

ZoomableVideoPlayerSection::ZoomableVideoPlayerSection(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&state.playbackState(), &VideoEditorPlaybackState::currentTimeChanged, this,
            [this] { updateZoomState(); });
    // These signals, like the time, can only move the camera, so updateZoomState decides whether a
    // repaint is due. Those in the next loop change the geometry and repaint every time.
    for (auto signal : {&VideoEditorState::zoomSegmentsChanged, &VideoEditorState::autoFocusPathsChanged,
                        &VideoEditorState::zoomTransitionDurationChanged})
        connect(&state, signal, this, [this] { updateZoomState(); });
    for (auto signal : {&VideoEditorState::backgroundChanged, &VideoEditorState::exportSettingsChanged,
                        &VideoEditorState::naturalSizeChanged, &VideoEditorState::backgroundAlignmentChanged})
        connect(&state, signal, this, [this] {
            requestFrameSize();
            update();
        });
    connect(&state.backgroundImages(), &VideoEditorBackgroundImages::imagesChanged, this,
            qOverload<>(&QWidget::update));
    connect(&state.player(), &VideoEditorPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    updateZoomState();
}

// An unchanged camera returns early, so time ticks outside a zoom cause no repaint here; new
// frames repaint through frameChanged.
void ZoomableVideoPlayerSection::updateZoomState() {
    const double t = m_state.playbackState().currentTime().seconds().value_or(0);
    const auto camera = m_state.cameraState(t);
    if (camera.zoomLevel == m_zoomLevel && camera.center == m_zoomCenter)
        return;
    const bool levelChanged = camera.zoomLevel != m_zoomLevel;
    m_zoomLevel = camera.zoomLevel;
    m_zoomCenter = camera.center;
    // The level enters the frame size but the centre does not, so a pan asks the player for
    // nothing new.
    if (levelChanged)
        requestFrameSize();
    update();
}

void ZoomableVideoPlayerSection::resizeEvent(QResizeEvent*) {
    requestFrameSize();
}

// Uses the same geometry inputs as paintEvent, so the frames asked for fit the rectangle they are
// drawn in.
void ZoomableVideoPlayerSection::requestFrameSize() {
    const auto g =
        zoomPreviewGeometry(m_state.exportSettings().exportSize(m_state.naturalSize()), m_state.naturalSize(),
                            QSizeF(size()), m_state.backgroundPadding(), m_state.backgroundCornerRadius(),
                            m_state.backgroundShadowIntensity(), m_state.backgroundStyle());
    // Enough pixels for the magnified crop to stay sharp.
    const double factor = std::max(1.0, m_zoomLevel) * devicePixelRatioF();
    // A 640x360 video at zoom 2 on a display with pixel ratio 1.5 asks for 1920x1080.
    m_state.player().setOutputSize(
        QSize(int(std::ceil(g.video.width() * factor)), int(std::ceil(g.video.height() * factor))));
}

// Places the canvas by the share of free space left of and above it: with 100 free across, left
// gives x = 0, center 50 and right 100. A case sets only the shares that differ from one half.
QRectF ZoomableVideoPlayerSection::canvasRect(const ZoomPreviewGeometry& g) const {
    const double freeX = width() - g.canvas.width(), freeY = height() - g.canvas.height();
    double fx = 0.5, fy = 0.5;
    switch (m_state.backgroundAlignment()) {
    case ImageAlignment::topLeft:
        fx = 0, fy = 0;
        break;
    case ImageAlignment::top:
        fy = 0;
        break;
    case ImageAlignment::topRight:
        fx = 1, fy = 0;
        break;
    case ImageAlignment::left:
        fx = 0;
        break;
    case ImageAlignment::center:
        break;
    case ImageAlignment::right:
        fx = 1;
        break;
    case ImageAlignment::bottomLeft:
        fx = 0, fy = 1;
        break;
    case ImageAlignment::bottom:
        fy = 1;
        break;
    case ImageAlignment::bottomRight:
        fx = 1, fy = 1;
        break;
    }
    return {QPointF(freeX * fx, freeY * fy), g.canvas};
}

const QImage& ZoomableVideoPlayerSection::backgroundImage(QSize size) {
    const auto& style = m_state.backgroundStyle();
    const auto& images = m_state.backgroundImages();
    const QImage* picture = nullptr;
    // A blurred style falls back to the plain picture while there is no blurred one.
    if (style.as<BackgroundStyle::Blurred>() && images.blurredImage())
        picture = &*images.blurredImage();
    else if (images.backgroundImage())
        picture = &*images.backgroundImage();
    // The cache key of a QImage changes with its contents, so a new picture of the same size and
    // style still causes a rebuild; 0 stands for no picture.
    const qint64 key = picture ? picture->cacheKey() : 0;
    if (m_background.isNull() || m_backgroundSize != size || !(m_backgroundStyle == style) ||
        m_backgroundImageKey != key) {
        m_background = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // With no style the layer shows as black around the video; for other styles it starts out
        // transparent.
        m_background.fill(style.isNone() ? QColor(Qt::black) : QColor(Qt::transparent));
        QPainter p(&m_background);
        drawZoomBackground(p, size, style, picture, missingPicture);
        m_backgroundSize = size;
        m_backgroundStyle = style;
        m_backgroundImageKey = key;
    }
    return m_background;
}

const QImage& ZoomableVideoPlayerSection::shadowImage(QSize size, double radius, double intensity) {
    if (m_shadow.isNull() || m_shadowSize != size || m_shadowRadius != radius ||
        m_shadowIntensity != intensity) {
        // Twice the radius on every side gives the blur room to fade out.
        const int margin = int(std::ceil(radius * 2));
        m_shadow = QImage(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        m_shadow.fill(Qt::transparent);
        {
            // The inner block ends the painter before the blur works on the image.
            QPainter p(&m_shadow);
            p.setRenderHint(QPainter::Antialiasing);
            // Alpha is half the intensity: 0.5 gives 0.25 * 255, cut to 63.
            p.fillRect(QRect(QPoint(margin, margin), size),
                       QColor(0, 0, 0, int(std::clamp(intensity * 0.5, 0.0, 1.0) * 255)));
        }
        if (radius > 0)
            ImageFilters::shared().gaussianBlur(m_shadow, radius / 2, 0, ImageFilters::Border::zero);
        m_shadowSize = size;
        m_shadowRadius = radius;
        m_shadowIntensity = intensity;
    }
    return m_shadow;
}

void ZoomableVideoPlayerSection::paintEvent(QPaintEvent*) {
    const QSizeF natural = m_state.naturalSize();
    const auto g = zoomPreviewGeometry(m_state.exportSettings().exportSize(natural), natural, QSizeF(size()),
                                       m_state.backgroundPadding(), m_state.backgroundCornerRadius(),
                                       m_state.backgroundShadowIntensity(), m_state.backgroundStyle());
    QPainter p(this);
    const QRectF canvas = canvasRect(g);
    if (g.backgroundLayer)
        p.drawImage(canvas.topLeft(), backgroundImage(g.canvas.toSize()));
    const QRectF available(canvas.topLeft() + QPointF(g.padding, g.padding), g.available);
    m_videoRect = QRectF(available.center() - QPointF(g.video.width() / 2, g.video.height() / 2), g.video);
    if (m_videoRect.isEmpty())
        return;
    const double shadow = m_state.backgroundShadowIntensity();
    if (shadow > 0 && g.shadowRadius > 0) {
        const QImage& s = shadowImage(m_videoRect.size().toSize(), g.shadowRadius, shadow);
        // Must equal the margin in shadowImage, so that the dark rectangle lies exactly under the
        // video before the offset moves it down.
        const double margin = std::ceil(g.shadowRadius * 2);
        p.drawImage(m_videoRect.topLeft() + QPointF(-margin, -margin + g.shadowOffset), s);
    }
    const QImage frame = m_state.player().frame();
    // A frame at the rectangle's size with square corners goes up as it came, a plain copy: Qt
    // splits a clipped or scaled picture over its thread pool and waits for it, which on a busy
    // machine holds the window still while the timeline is scrubbed.
    if (!frame.isNull() && m_zoomLevel <= ZoomFrameRenderer::minimumRenderableZoomLevel &&
        g.cornerRadius <= 0 && frame.devicePixelRatio() == 1 && devicePixelRatioF() == 1 &&
        std::abs(frame.width() - m_videoRect.width()) < 1 &&
        std::abs(frame.height() - m_videoRect.height()) < 1) {
        // Rounding to whole pixels keeps this an unscaled copy; the test above lets the sizes
        // differ by less than a pixel.
        p.drawImage(m_videoRect.topLeft().toPoint(), frame);
        if (showsZoomBadge())
            paintBadge(p, m_videoRect);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(m_videoRect, g.cornerRadius, g.cornerRadius);
    p.setClipPath(clip);
    // The clip keeps its smooth edges; an antialiased picture on top would only cost a third more.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (frame.isNull()) {
        p.fillRect(m_videoRect, Qt::black);
    } else {
        // The export's crop (kept inside the frame), so the preview shows what export writes.
        const QRectF source =
            m_zoomLevel > ZoomFrameRenderer::minimumRenderableZoomLevel
                ? ZoomCalculator::calculateCropRect(m_zoomCenter, m_zoomLevel, QSizeF(frame.size()))
                : QRectF(QPointF(0, 0), QSizeF(frame.size()));
        p.drawImage(m_videoRect, frame, source);
    }
    // Ends the rounded clip, so the badge is painted without it.
    p.restore();
    if (showsZoomBadge())
        paintBadge(p, m_videoRect);
}

// Sizes the badge from its text, with 8 units of space at the sides and 4 above and below. Its
// right edge is fixed 8 units inside the video, so a longer text grows to the left.
void ZoomableVideoPlayerSection::paintBadge(QPainter& p, const QRectF& video) const {
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const QString text = QString::asprintf("%.1fx", m_zoomLevel);
    const QFontMetricsF metrics(font);
    const double icon = 10, spacing = 4;
    const QSizeF content(icon + spacing + metrics.horizontalAdvance(text), std::max(icon, metrics.height()));
    const QSizeF badge(content.width() + 16, content.height() + 8);
    const QRectF rect(QPointF(video.right() - 8 - badge.width(), video.top() + 8), badge);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 0, 128, 204));
    p.drawRoundedRect(rect, 4, 4);
    SymbolImage::paint(p, QRectF(rect.left() + 8, rect.center().y() - icon / 2, icon, icon),
                       u"plus.magnifyingglass", Qt::white);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRectF(rect.left() + 8 + icon + spacing, rect.top() + 4, metrics.horizontalAdvance(text) + 1,
                      content.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    p.restore();
}
