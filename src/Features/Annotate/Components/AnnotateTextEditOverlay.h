#pragma once

#include "Features/Annotate/Components/UndoIsolatedTextView.h"

#include <QPainterPath>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AnnotateState;
class CanvasInteractionBridge;

// In-place editing of one text annotation: a text view exactly over the annotation's box at the
// current zoom, in its font and colour, with its bubble behind it. Every change goes into the
// document at once, and the overlay follows the box the document computes. It covers only the
// box (and a callout's tail), so the canvas keeps every other pointer event.
class AnnotateTextEditOverlay : public QWidget {
    Q_OBJECT
public:
    AnnotateTextEditOverlay(AnnotateState& state, CanvasInteractionBridge* bridge, QWidget* parent = nullptr);
    ~AnnotateTextEditOverlay() override;

    // Display points per document point, and the canvas rectangle in document points (y up).
    void setGeometryInputs(double scale, const QRectF& canvasBounds);
    // Where the display space's top-left corner lies in the parent and the zoom applied to it.
    void setPlacement(QPointF origin, double zoom);

    static constexpr double minTextFieldWidth = 30;

    QRectF calculateDisplayBounds(const QRectF& rect) const;
    QPointF calculateDisplayPoint(QPointF point) const;
    // The editor's frame in the parent, and the view (none while nothing is edited).
    QRectF editorFrame() const { return m_editorFrame; }
    UndoIsolatedTextView* textView() const { return m_textView; }
    // The bubble's outline in the overlay's own coordinates; empty without a bubble.
    static QPainterPath bubblePath(const QRectF& rect, const std::optional<QPointF>& tailTarget,
                                   double fontSize, double cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void tearDownTextView();
    void commitEdit(const QUuid& id);
    void cancelEdit();

    QPointer<AnnotateState> m_state;
    QPointer<CanvasInteractionBridge> m_bridge;
    double m_scale = 1;
    QRectF m_canvasBounds;
    QPointF m_origin{0, 0};
    double m_zoom = 1;
    QString m_editingText;
    std::optional<QUuid> m_focusedEditingId;
    QPointer<UndoIsolatedTextView> m_textView;
    bool m_isApplyingExternalText = false;
    QRectF m_editorFrame;
    QPainterPath m_bubble;
    QColor m_bubbleColor;
};
