#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWidget;

// The requests of one editor window, one signal per request. Each window has its own router, so a
// key pressed in one editor never reaches the controller or canvas of another.
class AnnotateWindowEventRouter : public QObject {
    Q_OBJECT
public:
    explicit AnnotateWindowEventRouter(QWidget* window, QObject* parent = nullptr)
        : QObject(parent), m_window(window) {}
    QWidget* window() const { return m_window; }

Q_SIGNALS:
    void annotateSave();
    void annotateSaveAs();
    void annotateCopyAndClose();
    void annotateCloudUpload();
    void annotateAutoRedactSensitiveData();
    void annotatePasteImage();
    void annotateAddImage();
    void annotateTogglePin();
    // The bottom bar's new window, share menu (an AnnotateShareAction) and delete.
    void annotateNewWindow();
    void annotateShare(int action);
    void annotateDeleteImage();
    void annotateDragStarted();
    void annotateDragEnded(bool success);
    void annotateZoomIn();
    void annotateZoomOut();
    void annotateZoomReset();
    void annotateScrollZoom(double delta);
    void annotateMagnifyZoom(double magnification);
    void annotateSpaceDown();
    void annotateSpaceUp();
    void annotatePanScroll(double deltaX, double deltaY);

private:
    QPointer<QWidget> m_window;
};
