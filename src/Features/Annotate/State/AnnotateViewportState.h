#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"

#include <QList>
#include <QObject>
#include <QSizeF>

// The page, the sidebar and the canvas's zoom and pan.
// A component of `AnnotateState`; each write emits its signal, also of an unchanged value.
class AnnotateViewportState : public QObject {
    Q_OBJECT

public:
    explicit AnnotateViewportState(QObject* parent = nullptr) : QObject(parent) {}

    AnnotateEditorMode editorMode() const { return m_editorMode; }
    bool showSidebar() const { return m_showSidebar; }
    double zoomLevel() const { return m_zoomLevel; }
    double fitScale() const { return m_fitScale; }
    QSizeF baseCanvasDisplaySize() const { return m_baseCanvasDisplaySize; }
    QSizeF panOffset() const { return m_panOffset; }
    bool isCanvasPanningMode() const { return m_isCanvasPanningMode; }

    void setEditorMode(AnnotateEditorMode mode);
    void setShowSidebar(bool show);
    void toggleSidebarVisibility();
    void setZoomLevel(double zoom);
    void setCanvasPanningMode(bool on);
    void updateViewportMetrics(const QSizeF& containerSize, const QSizeF& baseCanvasSize, double fitScale);
    double effectiveMaximumZoomLevel() const;
    QList<int> zoomMenuPresetPercents() const;
    double zoomLevelForDisplayedPercent(int percent) const;
    double actualPixelZoomLevel() const;
    int currentDisplayedZoomPercent() const;
    bool canPanInteractively() const;
    // Per axis, half of what the fitted canvas at `zoom` exceeds the container by; zero where it
    // fits and while either size is not yet positive.
    QSizeF panOverflow(double zoom) const;
    void pan(const QSizeF& delta);
    void resetPanIfNeeded();
    void clampPanOffset();

Q_SIGNALS:
    void editorModeChanged();
    void showSidebarChanged();
    void zoomLevelChanged();
    void panOffsetChanged();
    void viewportMetricsChanged();
    void canvasPanningModeChanged();

private:
    AnnotateEditorMode m_editorMode = AnnotateEditorMode::annotate;
    bool m_showSidebar = false;
    double m_zoomLevel = 1;
    QSizeF m_baseCanvasDisplaySize{0, 0};
    double m_fitScale = 1;
    QSizeF m_panOffset{0, 0};
    bool m_isCanvasPanningMode = false;
    QSizeF m_canvasContainerSize{0, 0};
};
