#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class AnnotateCanvasDrawingView;

// Lets the canvas, the inline text editor and the host find each other. The host owns it; it
// keeps neither view alive.
class CanvasInteractionBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QPointer<AnnotateCanvasDrawingView> drawingCanvas;
    QPointer<QWidget> textEditor;
};
