#pragma once

#include "QuickAccessActionDragPayload.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QuickAccessActionConfigurationStore;
class QuickAccessSwipeActionStore;
class QVariantAnimation;

// The interactive picture of one card in the quick-access settings: the card at the stack's scale
// between two neighbours, its six action slots, the two swipe targets beside it with their motion
// arrows, and hover labels. Actions dropped on a slot move there; dropped on a swipe target they are
// copied there; a slot's or target's action dragged onto the empty area around the card is taken
// away. It keeps no setting: every change goes to the stores, and it redraws when they publish.
class QuickAccessSettingsPreviewCard : public QWidget {
    Q_OBJECT
public:
    // Room beside the frame for the hover labels, which reach beyond it; a narrow window may take
    // all but the least of it, so that the pane fits the settings window's default size.
    static constexpr int labelMargin = 64;
    static constexpr int leastLabelMargin = 16;

    struct Target {
        enum class Kind { none, slot, swipe, removal };
        Kind kind = Kind::none;
        QuickAccessActionSlot slot = QuickAccessActionSlot::centerTop;
        QuickAccessSwipeDirection direction = QuickAccessSwipeDirection::left;
        bool operator==(const Target&) const = default;
    };

    QuickAccessSettingsPreviewCard(double scale, QuickAccessActionConfigurationStore& actionStore,
                                   QuickAccessSwipeActionStore& swipeActionStore, bool isReordering = false,
                                   QWidget* parent = nullptr);

    double scale() const { return m_scale; }
    void setScale(double scale);
    bool isReordering() const { return m_isReordering; }
    // While the action list reorders, the preview takes no drop at all.
    void setReordering(bool reordering);

    // Geometry in the widget's coordinates.
    QRectF frameRect() const;
    QRectF slotRect(QuickAccessActionSlot slot) const;
    // The title a centre slot's pill paints, lines split by "\n"; empty for a corner or empty slot.
    QString paintedSlotTitle(QuickAccessActionSlot slot) const;
    QRectF swipeTargetRect(QuickAccessSwipeDirection direction) const;
    // What a drag over `point` would drop on (the card around its slots takes none), and what
    // the pointer hovers.
    Target dropTargetAt(const QPointF& point) const;
    Target hoverTargetAt(const QPointF& point) const;
    // Whether a drag carrying `data` may drop here.
    bool accepts(const QMimeData* data) const;
    // The drop rules: slot moves, swipe target copies, the removal area clears by source.
    static void applyDrop(const QuickAccessActionDragPayload& payload, const Target& target,
                          QuickAccessActionConfigurationStore& actions, QuickAccessSwipeActionStore& swipes);

    std::optional<QuickAccessActionSlot> hoveredSlot() const { return m_hoveredSlot; }
    std::optional<QuickAccessSwipeDirection> hoveredSwipeDirection() const { return m_hoveredSwipe; }
    std::optional<QuickAccessActionSlot> dropTargetSlot() const { return m_dropSlot; }
    std::optional<QuickAccessSwipeDirection> dropTargetSwipeDirection() const { return m_dropSwipe; }
    bool isRemoveTargeted() const { return m_removeTargeted; }
    // The label shown for the hovered slot (only one that holds an action) or swipe target.
    bool showsSlotLabel() const;
    bool showsSwipeLabel() const;
    // Hover as the pointer reports it; left public for the tests that drive it.
    void setHover(const Target& target);

    QString elementName(int index) const; // the slots in case order, then left and right
    QString elementDescription(int index) const;
    QRect elementScreenRect(int index) const;
    static constexpr int elementCount = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::optional<QuickAccessActionKind> slotAction(QuickAccessActionSlot slot) const;
    std::optional<QuickAccessActionKind> swipeAction(QuickAccessSwipeDirection direction) const;
    bool slotEnabled(QuickAccessActionSlot slot) const;
    std::optional<QuickAccessActionDragPayload> payloadAt(const QPointF& point) const;
    void setDropTarget(const Target& target);
    void startDrag(const QuickAccessActionDragPayload& payload);
    void animateLabel(QVariantAnimation* animation, bool shown);
    void storesChanged();
    QPointF origin() const;
    bool isDark() const;

    double m_scale;
    QuickAccessActionConfigurationStore& m_actions;
    QuickAccessSwipeActionStore& m_swipes;
    bool m_isReordering;
    std::optional<QuickAccessActionSlot> m_hoveredSlot, m_dropSlot;
    std::optional<QuickAccessSwipeDirection> m_hoveredSwipe, m_dropSwipe;
    bool m_removeTargeted = false;
    // The labels fade and scale in and out; the last one shown is drawn while it fades.
    QVariantAnimation* m_slotLabelFade;
    QVariantAnimation* m_swipeLabelFade;
    double m_slotLabelAmount = 0, m_swipeLabelAmount = 0;
    std::optional<QuickAccessActionSlot> m_paintedSlotLabel;
    std::optional<QuickAccessSwipeDirection> m_paintedSwipeLabel;
    QPoint m_pressAt;
    std::optional<QuickAccessActionDragPayload> m_pressPayload;
};
