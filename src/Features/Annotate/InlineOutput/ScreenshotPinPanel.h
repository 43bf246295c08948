#pragma once

#include "Features/Annotate/InlineOutput/ScreenshotPinController.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ScreenshotPinController;

// The frameless window of a pinned screenshot: above ordinary windows on every desktop. It is not
// the key window when it appears; a click makes it so.
class ScreenshotPinPanel : public QWidget {
    Q_OBJECT
public:
    ScreenshotPinPanel();
    std::function<void()> onCopy;
    std::function<void()> onClose;
    std::function<void()> onMoved; // by the window manager as well

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closed = false;
};

// The pinned image, stretched over the whole window with a faint border. It takes the mouse: a
// press makes the pin the key window and leaves the drag to move to the panel, double click closes, the wheel
// and a pinch zoom, the context menu acts.
class ScreenshotPinImageView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotPinImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setController(ScreenshotPinController* controller) { m_controller = controller; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage m_image;
    QPointer<ScreenshotPinController> m_controller;
};
