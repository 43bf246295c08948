#pragma once

#include "Features/VideoEditor/Components/Timeline/SegmentTrackCore.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;

// A segment row of the timeline as a widget whose own width is the timeline's width W: it turns
// the pointer into the core's clicks, drags and hover, draws the row's background and header and
// the placeholder, and leaves the blocks and the context menu to the zoom and speed rows. A click
// acts only once the double-click interval has passed without a second click, so that a double
// click is never taken for two clicks (which would add a segment on empty track).
//
// From the keyboard: Left and Right move the row's selected block by a frame (Shift: a second),
// or the playhead while the row has none; Up and Down select the block before or after; Delete
// removes the selected block; Return opens it, or adds one at the playhead; the Menu key (or
// Shift+F10) opens the row's menu.
class SegmentTimelineTrack : public QWidget {
    Q_OBJECT

public:
    ~SegmentTimelineTrack() override;

    SegmentTrackCore& core() { return m_core; }
    const SegmentTrackCore& core() const { return m_core; }
    // The row's menu as it would open now (the hover captured); the caller owns it.
    virtual QMenu* makeContextMenu() = 0;
    // The blocks as a screen reader meets them (the row's accessible children), in the
    // document's order, and what it says of one.
    std::vector<SegmentTrackPolicy::Span> blockSpans() const { return m_policy->spans(); }
    std::optional<QUuid> selectedBlockId() const { return m_policy->selectedId(); }
    virtual QString blockAccessibleName(const QUuid& id) const = 0;
    virtual QString blockAccessibleDescription(const QUuid&) const { return {}; }
    // A click on empty track that waits for the double-click interval.
    bool hasPendingClick() const { return m_clickTimer.isActive(); }
    QSize sizeHint() const override;
    // How strongly the placeholder is drawn now (0 hidden, 1 shown), as it fades.
    double placeholderOpacity() const;

protected:
    struct Header {
        QString symbol;
        QString title;
        QString toolTip;
    };
    struct PlaceholderLook {
        QColor color;
        double contentOpacity = 0.8;
        QString symbol;
        QString text;
    };

    SegmentTimelineTrack(std::unique_ptr<SegmentTrackPolicy> policy, SegmentTrackCore::Clock clock,
                         QWidget* parent);

    virtual Header header() const = 0;
    virtual PlaceholderLook placeholderLook() const = 0;
    virtual void paintBlocks(QPainter& painter) = 0;
    // A tooltip of a block at a point, if it has one.
    virtual QString blockToolTip(QPointF) const { return {}; }
    // Any change of the document the row draws.
    void documentChanged();
    SegmentTrackPolicy& policy() { return *m_policy; }
    // A menu icon of a symbol; destructive items take the system red.
    QIcon menuIcon(QStringView symbol, bool destructive = false) const;
    // The menu's first item: add where the pointer is (captured as the menu opens, since the
    // pointer leaves the row then) or, with the pointer elsewhere, at the playhead.
    void addAddItem(QMenu& menu, QStringView symbol, const QString& here, const QString& atPlayhead);
    // A destructive item named for tests by `name`.
    QAction* addDestructiveItem(QMenu& menu, QStringView symbol, const QString& title, const QString& name,
                                std::function<void()> action);

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;

private:
    // The row's selected block, in the document's order of spans.
    std::optional<SegmentTrackPolicy::Span> selectedSpan() const;
    void selectNeighbour(int direction);
    void popUpMenu(const QPoint& globalPosition);
    void syncPlaceholder();
    void endGesture();

    std::unique_ptr<SegmentTrackPolicy> m_policy;
    SegmentTrackCore m_core;
    QTimer m_clickTimer;
    double m_clickX = 0;
    std::optional<QPointF> m_pressPosition;
    bool m_dragging = false;
    // The placeholder fades in and out where it was last shown.
    QVariantAnimation m_placeholderFade;
    bool m_placeholderShown = false;
    QRectF m_placeholderRect;
};
