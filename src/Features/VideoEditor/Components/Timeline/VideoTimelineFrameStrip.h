#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <vector>

class ActivitySpinner;
class QLabel;

// The band of frames under the timeline: n thumbnails in n equal cells across the whole width, each
// filling its cell (cropped, aspect kept), or a busy placeholder while there are none to show.
class VideoTimelineFrameStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr double stripHeight = 50;
    static constexpr double cornerRadius = 4;

    explicit VideoTimelineFrameStrip(QWidget* parent = nullptr);

    // An extraction in progress shows the placeholder even over older frames.
    void setContent(std::vector<QImage> thumbnails, bool isLoading);
    bool showsPlaceholder() const { return m_isLoading || m_thumbnails.empty(); }
    // Cell i of n across width W: [i·W/n, (i+1)·W/n).
    static QRectF cellRect(int index, int count, double width, double height);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updatePlaceholder();
    void renderCells();

    std::vector<QImage> m_thumbnails;
    bool m_isLoading = false;
    // The cut cells at the current size, so that a moving playhead repaints from one picture.
    QPixmap m_cells;
    QWidget* m_placeholder = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    QLabel* m_text = nullptr;
};
