#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"

#include <QSizeF>

// The page, the sidebar and the canvas's zoom and pan.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateViewportState {
public:
    AnnotateEditorMode editorMode() const { return m_editorMode; }
    bool showSidebar() const { return m_showSidebar; }
    double zoomLevel() const { return m_zoomLevel; }
    double fitScale() const { return m_fitScale; }
    QSizeF baseCanvasDisplaySize() const { return m_baseCanvasDisplaySize; }
    QSizeF panOffset() const { return m_panOffset; }
    bool isCanvasPanningMode() const { return m_isCanvasPanningMode; }

protected:
    AnnotateEditorMode m_editorMode = AnnotateEditorMode::annotate;
    bool m_showSidebar = false;
    double m_zoomLevel = 1;
    QSizeF m_baseCanvasDisplaySize{0, 0};
    double m_fitScale = 1;
    QSizeF m_panOffset{0, 0};
    bool m_isCanvasPanningMode = false;
    QSizeF m_canvasContainerSize{0, 0};
};
