/*
 * Turns the thumbnails into one ready-made picture and copies it to the screen on each paint.
 * setContent and resizeEvent both lead to renderCells, which rebuilds m_cells for the current
 * size, so paintEvent has no scaling to do. While showsPlaceholder holds, m_cells stays null and a
 * dark rounded band is painted under the spinner and text instead.
 */
#include "Features/VideoEditor/Components/Timeline/VideoTimelineFrameStrip.h"

#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Localization/Texts/VideoEditorTimeline.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

VideoTimelineFrameStrip::VideoTimelineFrameStrip(QWidget* parent) : QWidget(parent) {
    // Presses fall through to the parent, so that the timeline view can scrub on them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder = new QWidget(this);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_placeholder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The small indicator, 0.8 of its regular 16 points.
    m_spinner = new ActivitySpinner(PlatformColors::secondary(), 13, m_placeholder);
    m_text = new QLabel(L10n::VideoEditorTimeline::extractingFrames(), m_placeholder);
    m_text->setFont(Typography::systemFont(10));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, PlatformColors::secondary());
    m_text->setPalette(pal);
    // Equal stretches at both ends keep the spinner and text centred at any width.
    row->addStretch(1);
    row->addWidget(m_spinner);
    row->addWidget(m_text);
    row->addStretch(1);
    m_placeholder->setAccessibleName(m_text->text());
    updatePlaceholder();
}

void VideoTimelineFrameStrip::setContent(std::vector<QImage> thumbnails, bool isLoading) {
    m_thumbnails = std::move(thumbnails);
    m_isLoading = isLoading;
    // Both calls read the two fields set above, so they must come after them.
    updatePlaceholder();
    renderCells();
    update();
}

QRectF VideoTimelineFrameStrip::cellRect(int index, int count, double width, double height) {
    if (count <= 0)
        return {};
    const double w = width / count;
    return QRectF(index * w, 0, w, height);
}

void VideoTimelineFrameStrip::updatePlaceholder() {
    m_placeholder->setVisible(showsPlaceholder());
    // No layout holds the placeholder, so its geometry is set by hand here and on each resize.
    m_placeholder->setGeometry(rect());
}

void VideoTimelineFrameStrip::resizeEvent(QResizeEvent*) {
    m_placeholder->setGeometry(rect());
    renderCells();
}

void VideoTimelineFrameStrip::renderCells() {
    // Dropped before the early return, so that no picture of older frames or another size is kept.
    m_cells = QPixmap();
    if (showsPlaceholder() || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // Rounded up to cover a fractional last pixel: 101 points at a ratio of 1.5 need 152 pixels,
    // not 151.
    m_cells = QPixmap(QSize(std::ceil(width() * dpr), std::ceil(height() * dpr)));
    m_cells.setDevicePixelRatio(dpr);
    m_cells.fill(Qt::transparent);
    QPainter p(&m_cells);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.setClipPath(clip);
    const int n = int(m_thumbnails.size());
    for (int i = 0; i < n; ++i) {
        const QImage& image = m_thumbnails[size_t(i)];
        // A frame that could not be decoded leaves its cell empty.
        if (image.isNull())
            continue;
        const QRectF cell = cellRect(i, n, width(), height());
        // Scaled to fill the cell, the overflow cut off evenly on both sides.
        const double scale = std::max(cell.width() / image.width(), cell.height() / image.height());
        // The part of the image, in its own pixels, that fills the cell. For a 100×50 cell and a
        // 1920×1080 image the width decides the scale, so 1920×960 is shown and 60 rows are cut at
        // the top and bottom.
        const QSizeF shown(cell.width() / scale, cell.height() / scale);
        const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                            shown.width(), shown.height());
        p.drawImage(cell, image, source);
    }
}

void VideoTimelineFrameStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (showsPlaceholder()) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        p.setClipPath(clip);
        p.fillRect(rect(), QColor(0, 0, 0, 51));
        return;
    }
    // The corners are cut in the cells already: an unclipped picture is a plain copy, where Qt
    // would split a clipped one over its thread pool and wait for it while the playhead moves.
    p.drawPixmap(0, 0, m_cells);
}
