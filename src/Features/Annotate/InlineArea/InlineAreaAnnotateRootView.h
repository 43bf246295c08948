#pragma once

#include "InlineAreaAnnotateDisplay.h"
#include "InlineAreaResizeHandle.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QSinglePointEvent;

class AnnotateCanvasDrawingView;
class AnnotateTextEditOverlay;
class InlineAreaAnnotateSession;
class InlineAreaControlDeck;
class InlineAreaMagnifierHostView;
class InlineAreaModeBar;
class InlineAreaPropertiesBar;
class QPainter;

// What one display's overlay panel shows: the frozen backdrop, the dimming with its hole, the
// selection or hover frame with its handles, the drawing canvas over the selection, the size
// badge and, on the display that hosts them, the toolbar. It turns the pointer into the session's
// selection operations. Everything here is in view coordinates: points from the display's
// top-left corner, y down.
class InlineAreaAnnotateRootView : public QWidget {
    Q_OBJECT
public:
    static constexpr double clickDragThreshold = 4;

    InlineAreaAnnotateRootView(InlineAreaAnnotateSession& session, InlineAreaAnnotateDisplay display,
                               ColorScheme scheme, QWidget* parent = nullptr);
    ~InlineAreaAnnotateRootView() override;

    const InlineAreaAnnotateDisplay& display() const { return m_display; }
    // The selection being shown (a preview while moving or resizing), in desktop coordinates.
    std::optional<QRectF> activeSelection() const;
    bool hostsControls() const;
    InlineAreaControlDeck* deck() const;
    AnnotateCanvasDrawingView* canvas() const { return m_canvas; }
    InlineAreaModeBar* modeBar() const { return m_modeBar; }
    InlineAreaPropertiesBar* propertiesBar() const;
    InlineAreaMagnifierHostView* magnifierHost() const { return m_magnifierHost; }
    // C or Ctrl+C while selecting: the colour under this display's loupe.
    bool copyMagnifierColor();
    // The deck button the properties bar's caret points at.
    static std::optional<AnnotationToolType> propertiesAnchorTool(const AnnotateState& state,
                                                                  AnnotateQuorPropertiesKind kind);
    std::optional<QRectF> badgeFrame() const { return m_badgeFrame; }
    QRectF rectInViewport(const QRectF& desktopRect) const {
        return desktopRect.translated(-m_display.localFrame.topLeft());
    }
    QPointF desktopPoint(QPointF viewPoint) const { return viewPoint + m_display.localFrame.topLeft(); }
    QPointF desktopPointOf(const QSinglePointEvent& event) const;

    // The move drag of the grip and of the space-move area: a translation from its start.
    void moveChanged(QPointF translation, QPointF viewLocation);
    void moveEnded(QPointF translation);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void paintBackdrop(QPainter& p, const QRegion& exposed) const;
    void configureMagnifier();
    void renderPointerChrome();
    std::optional<InlineAreaResizeHandle> handleAt(QPointF viewPoint) const;

    InlineAreaAnnotateSession& m_session;
    InlineAreaAnnotateDisplay m_display;
    ColorScheme m_scheme;
    AnnotateCanvasDrawingView* m_canvas = nullptr;
    AnnotateTextEditOverlay* m_textOverlay = nullptr;
    QWidget* m_spaceMoveArea = nullptr;
    QPointer<InlineAreaControlDeck> m_deck;
    InlineAreaModeBar* m_modeBar = nullptr;
    InlineAreaMagnifierHostView* m_magnifierHost = nullptr;
    QPointer<InlineAreaPropertiesBar> m_propertiesBar;
    bool m_propertiesBelow = true;
    bool m_propertiesMenuUpward = false;
    std::optional<QRectF> m_badgeFrame;

    std::optional<QRectF> m_movingStartRect, m_movingPreviewRect;
    std::optional<QPointF> m_movingCursorPoint;
    std::optional<QRectF> m_resizingStartRect, m_resizePreviewRect;
    std::optional<InlineAreaResizeHandle> m_activeResizeHandle;
    std::optional<QPointF> m_pressPoint; // view coordinates, selection gesture
    std::optional<QPointF> m_resizePressGlobal;
    std::optional<QPointF> m_movePressGlobal; // space-move area
};
