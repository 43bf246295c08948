#pragma once

#include <QImage>
#include <QWidget>

class CameraFrameSink;
class QLabel;

// The bubble's content: the camera picture filling a rounded rectangle with a white border, or,
// while no picture is available, "Camera disconnected. Waiting to reconnect…" on black.
class RecordingCameraPreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 18;
    static constexpr double borderWidth = 2;

    explicit RecordingCameraPreviewView(QWidget* parent = nullptr);

    // Pictures come from `sink`, one a paint.
    void attach(CameraFrameSink* sink);
    void setCameraAvailable(bool available);
    bool isCameraAvailable() const { return m_available; }
    QLabel* unavailableLabel() const { return m_label; }
    // The newest picture shown; null before the first.
    const QImage& currentFrame() const { return m_frame; }
    int framesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeFrame();
    void layoutLabel();

    CameraFrameSink* m_sink = nullptr;
    QLabel* m_label = nullptr;
    QImage m_frame;
    bool m_available = false;
    int m_framesShown = 0;
};
