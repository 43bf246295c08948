#pragma once

#include "AnnotationPopoverPlacement.h"
#include "Platform/Appearance/ColorScheme.h"
#include "RecordingAnnotationToolbarView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class RecordingAnnotationState;
class RecordingToolbarWindow;

// The drawing popover's outline: a rounded body with an 8-point arrow on its top or bottom edge.
class PopoverArrowView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    using QWidget::QWidget;
    AnnotationPopoverArrowEdge arrowEdge = AnnotationPopoverArrowEdge::top;
    double arrowCenterX = 0;
    ColorScheme scheme = ColorScheme::light;
    // Body and arrow in the view's coordinates (y down).
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The floating toolbar that picks the drawing tool, colour, width and clear mode while recording.
// It is shown exactly while drawing is on, next to the recording bar's pen button with its arrow at
// the button, and follows the bar. Drawn flat: the desktop offers no blur behind a window. It stays
// out of the movie like our other controls, so it takes the side of the bar away from the recorded
// rectangle when it fits there.
class RecordingAnnotationToolbarWindow : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        ColorScheme scheme = ColorScheme::light;
        bool composited = true;
    };
    RecordingAnnotationToolbarWindow(RecordingAnnotationState& state, Environment environment);
    ~RecordingAnnotationToolbarWindow() override;

    // Set by the creator right after creation.
    QPointer<RecordingToolbarWindow> anchorWindow;
    double anchorButtonCenterXOffset = 0;
    // The rectangle being recorded, kept clear of the popover where it can be.
    std::optional<QRectF> recordedRect;

    void positionRelativeToAnchor();
    // Stops following the drawing switch and closes.
    void closePopover();

    RecordingAnnotationToolbarView* contentView() const { return m_view; }
    PopoverArrowView* arrowView() const { return m_arrow; }
    AnnotationPopoverArrowEdge arrowEdge() const { return m_arrow->arrowEdge; }
    // The window's frame in global y-up points.
    QRectF globalFrame() const;
    // What the window shows, for tests and renders.
    QImage render();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildContent();
    void showPopover();
    void hidePopover();
    void layoutContent(AnnotationPopoverArrowEdge edge);
    void applyShape();
    std::optional<AnnotationPopoverPlacement::Anchor> anchor() const;

    RecordingAnnotationState& m_state;
    Environment m_env;
    PopoverArrowView* m_arrow = nullptr;
    RecordingAnnotationToolbarView* m_view = nullptr;
    QMetaObject::Connection m_enabledConnection;
    bool m_shown = false;
};
