#pragma once

#include "Shared/Models/BackgroundStyle.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class VideoEditorState;

// Where the preview draws, for the size the section is offered (all in widget pixels).
struct ZoomPreviewGeometry {
    double scale = 1;
    QSizeF canvas;    // the padded export, fitted into the offered size
    QSizeF available; // the canvas less the scaled padding on each side
    QSizeF video;     // the recording fitted into the available area
    double padding = 0, cornerRadius = 0, shadowRadius = 0, shadowOffset = 0;
    bool neutralCanvas = false;   // style none, but the video does not fill the export frame
    bool backgroundLayer = false; // anything is drawn behind the video
};

ZoomPreviewGeometry zoomPreviewGeometry(QSizeF exportSize, QSizeF naturalSize, QSizeF offered, double padding,
                                        double cornerRadius, double shadowIntensity,
                                        const BackgroundStyle& style);

// The player's frames as the export will show them: background canvas, padding, rounded corners,
// shadow and the zoom camera of the playhead, with a badge while zoomed. A view over the document:
// it never writes to it.
class ZoomableVideoPlayerSection : public QWidget {
    Q_OBJECT

public:
    explicit ZoomableVideoPlayerSection(VideoEditorState& state, QWidget* parent = nullptr);

    double currentZoomLevel() const { return m_zoomLevel; }
    QPointF currentZoomCenter() const { return m_zoomCenter; }
    // The video rectangle of the last paint, in widget pixels.
    QRectF videoRect() const { return m_videoRect; }
    bool showsZoomBadge() const { return m_zoomLevel > 1.01; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updateZoomState();
    void requestFrameSize();
    QRectF canvasRect(const ZoomPreviewGeometry& g) const;
    const QImage& backgroundImage(QSize size);
    const QImage& shadowImage(QSize size, double radius, double intensity);
    void paintBadge(QPainter& p, const QRectF& video) const;

    VideoEditorState& m_state;
    double m_zoomLevel = 1;
    QPointF m_zoomCenter{0.5, 0.5};
    QRectF m_videoRect;
    QImage m_background;
    QSize m_backgroundSize;
    BackgroundStyle m_backgroundStyle;
    qint64 m_backgroundImageKey = 0;
    QImage m_shadow;
    QSize m_shadowSize;
    double m_shadowRadius = -1, m_shadowIntensity = -1;
};
