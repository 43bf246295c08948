/*
 * Lays out a row of card widgets by moving each one to a shift computed from the scroll offset,
 * which the owner holds and the row reaches through its two callbacks. Geometry is worked out in
 * points: event positions are divided by the scale on the way in, and card positions multiplied by
 * it on the way out. Wheel, drag release and reveal end in storeOffset, which stops a running
 * spring first, while the spring's own frames go through applyOffset. A drag in progress lives in
 * a separate translation and reaches the owner's offset only on release.
 */
#include "HistoryCompactCarouselView.h"

#include "Shared/Models/SpringMotion.h"

#include "HistoryCardView.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

// A scrollable row moves left by its clamped offset; one that fits ignores the offset and gets
// half the free width. Three cards are 648 wide, so a viewport of 800 gives a margin of 76.
double HistoryCompactCarouselView::Metrics::contentShift(double offset) const {
    if (isScrollable())
        return -clampedOffset(offset);
    return std::max((viewportWidth - contentWidth) / 2, 0.0);
}

// Spacing lies only between cards: three give 3 * 196 + 2 * 26 + 2 * 4 = 648. Without cards the
// padding is dropped too, as the formula would otherwise count a negative gap.
double HistoryCompactCarouselView::contentWidth(qsizetype count) {
    if (count <= 0)
        return 0;
    return double(count) * cardWidth + double(count - 1) * cardSpacing + 2 * horizontalPadding;
}

// Scrolls no further than needed: a card cut off at the left is aligned to the left edge, one cut
// off at the right to the right edge, and a visible one leaves the offset alone. With three cards,
// a viewport of 500 and offset 0, card 2 spans 448 to 644, so the result is 144, below the maximum
// of 148.
double HistoryCompactCarouselView::revealOffset(const Metrics& m, std::optional<qsizetype> index,
                                                double offset) {
    if (!m.isScrollable())
        return 0;
    if (!index)
        return m.clampedOffset(offset);
    const double start = horizontalPadding + (cardWidth + cardSpacing) * double(*index);
    const double end = start + cardWidth;
    if (start < offset)
        return m.clampedOffset(start);
    if (offset + m.viewportWidth < end)
        return std::min(m.maxScrollOffset(), end - m.viewportWidth);
    return m.clampedOffset(offset);
}

std::optional<double> HistoryCompactCarouselView::wheelDelta(double deltaX, double deltaY, bool precise) {
    const double multiplier = precise ? 1 : wheelLineMultiplier;
    // A sideways movement above 0.5 wins even over a larger vertical one; otherwise the vertical
    // wheel scrolls the row. The test uses the raw value, before lines become points.
    const double delta = (std::abs(deltaX) > 0.5 ? deltaX : deltaY) * multiplier;
    if (std::abs(delta) <= 0.5)
        return std::nullopt;
    return delta;
}

HistoryCompactCarouselView::HistoryCompactCarouselView(HistoryFloatingManager* manager,
                                                       HistoryWindowController* controller,
                                                       HistoryThumbnailGenerator* thumbnails, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_controller(controller), m_thumbnails(thumbnails) {
    setObjectName(QStringLiteral("historyCarousel"));
    setMouseTracking(true);
}

HistoryCompactCarouselView::Metrics HistoryCompactCarouselView::metrics() const {
    return Metrics{width() / m_scale, contentWidth(m_records.size())};
}

void HistoryCompactCarouselView::setRecords(const QList<CaptureHistoryRecord>& records) {
    m_records = records;
    // Cards are kept by record; a removed one goes after the current event, which it may be handling.
    QHash<QUuid, HistoryCardView*> existing;
    for (HistoryCardView* card : m_cards)
        existing.insert(card->record().id, card);
    QList<HistoryCardView*> cards;
    for (const CaptureHistoryRecord& r : records) {
        // Taking the card out of the hash leaves only the cards without a record there once the
        // loop ends.
        HistoryCardView* card = existing.take(r.id);
        if (!card) {
            card = new HistoryCardView(r, m_manager, m_controller, m_thumbnails, this);
            card->installEventFilter(this);
            // The tap holds the id, not the record, and looks it up when it happens, so onSelect
            // gets the data of the latest setRecords.
            const QUuid id = r.id;
            card->onTap = [this, id] {
                for (const CaptureHistoryRecord& record : m_records)
                    if (record.id == id && onSelect)
                        onSelect(record);
            };
        } else {
            card->setRecord(r);
        }
        card->setScale(m_scale);
        card->setDark(m_dark);
        card->setBackgroundStyle(m_style);
        card->setSelected(m_selectedId == r.id);
        cards << card;
    }
    for (HistoryCardView* gone : std::as_const(existing)) {
        // Hidden at once, because deleteLater would leave it showing in the row until control
        // returns to the event loop.
        gone->hide();
        gone->deleteLater();
    }
    m_cards = cards;
    // The new count changes the content width, so the offset is brought into range before the
    // cards are placed by it.
    clampScrollOffsetIfNeeded();
    layoutCards();
}

void HistoryCompactCarouselView::setSelectedId(std::optional<QUuid> id) {
    m_selectedId = id;
    for (HistoryCardView* card : m_cards)
        card->setSelected(id == card->record().id);
}

void HistoryCompactCarouselView::setScale(double scale) {
    m_scale = scale;
    for (HistoryCardView* card : m_cards)
        card->setScale(scale);
    layoutCards();
}

void HistoryCompactCarouselView::setDark(bool dark) {
    m_dark = dark;
    for (HistoryCardView* card : m_cards)
        card->setDark(dark);
}

void HistoryCompactCarouselView::setBackgroundStyle(HistoryBackgroundStyle style) {
    m_style = style;
    for (HistoryCardView* card : m_cards)
        card->setBackgroundStyle(style);
}

// Entry for offsets that replace a spring: without the stop, its next frame would overwrite the
// value.
void HistoryCompactCarouselView::storeOffset(double value) {
    if (m_springFrames)
        m_springFrames->stop();
    applyOffset(value);
}

// The layout reads the offset back through scrollOffset, so the owner has to be told first.
void HistoryCompactCarouselView::applyOffset(double value) {
    if (setScrollOffset)
        setScrollOffset(value);
    layoutCards();
}

// Each tick derives the offset from the elapsed time, not from the previous frame, so late ticks
// don't slow the movement. From 100 to 300, a position of 0.5 gives 200. A second call reuses the
// timer and restarts the clock with the new ends.
void HistoryCompactCarouselView::springScroll(double from, double to) {
    if (!m_springFrames) {
        m_springFrames = new QTimer(this);
        m_springFrames->setInterval(16);
        connect(m_springFrames, &QTimer::timeout, this, [this] {
            const double t = m_springClock.nsecsElapsed() / 1e9;
            if (SpringMotion::settled(t, filterSpringResponse, filterSpringDamping)) {
                m_springFrames->stop();
                applyOffset(m_springTo);
                return;
            }
            const double p = SpringMotion::position(t, filterSpringResponse, filterSpringDamping);
            // The overshoot stays inside the row.
            applyOffset(metrics().clampedOffset(m_springFrom + (m_springTo - m_springFrom) * p));
        });
    }
    m_springFrom = from;
    m_springTo = to;
    m_springClock.start();
    m_springFrames->start();
    // Shows the starting offset now instead of one interval later.
    applyOffset(from);
}

bool HistoryCompactCarouselView::isSpringScrolling() const {
    return m_springFrames && m_springFrames->isActive();
}

// Tells the owner only about a real change and doesn't move the cards; callers that need that lay
// out afterwards.
void HistoryCompactCarouselView::clampScrollOffsetIfNeeded() {
    const Metrics m = metrics();
    const double value = m.isScrollable() ? m.clampedOffset(offset()) : 0;
    if (value != offset() && setScrollOffset)
        setScrollOffset(value);
}

void HistoryCompactCarouselView::revealSelectedRecordIfNeeded() {
    // Only once the row has its real width: before its first layout a widget is 100 wide, and
    // the reveal would scroll the first card half out of the row for good.
    if (!isVisible()) {
        m_revealPending = true;
        return;
    }
    m_revealPending = false;
    std::optional<qsizetype> index;
    // With no selection, or one that isn't in the row, the index stays empty and the offset is
    // merely clamped.
    for (qsizetype i = 0; i < m_records.size(); ++i)
        if (m_records[i].id == m_selectedId)
            index = i;
    storeOffset(revealOffset(metrics(), index, offset()));
}

void HistoryCompactCarouselView::layoutCards() {
    const Metrics m = metrics();
    // Dragging right by 30 shows the row 30 points nearer its start. contentShift clamps the
    // result, so a drag can't pull the row past either end.
    const double shown = m.isScrollable() ? offset() - m_dragTranslation : offset();
    const double shift = m.contentShift(shown);
    const double cardTop =
        std::max(verticalPadding, (height() / m_scale - HistoryCardView::cardHeight()) / 2);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const double x = shift + horizontalPadding + double(i) * (cardWidth + cardSpacing);
        // The widget is larger than its card by the bleed on each side, so it starts that much
        // further up and left to put the card itself at x.
        const double bleed = m_cards[i]->bleed();
        m_cards[i]->move(int(std::lround((x - bleed) * m_scale)),
                         int(std::lround((cardTop - bleed) * m_scale)));
        m_cards[i]->setReservedScrollAxis(
            m.isScrollable() ? std::optional(QuickAccessDragScrollAxis::horizontal) : std::nullopt);
        m_cards[i]->show();
    }
    updateCursor();
}

void HistoryCompactCarouselView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    clampScrollOffsetIfNeeded();
    layoutCards();
}

void HistoryCompactCarouselView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_revealPending)
        revealSelectedRecordIfNeeded();
}

void HistoryCompactCarouselView::wheelEvent(QWheelEvent* event) {
    const Metrics m = metrics();
    // An ignored wheel event goes on to the parent, which thus gets it when the row can't scroll
    // or Ctrl is held.
    if (!m.isScrollable() || event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Pixel deltas are screen pixels and become points through the scale; angle deltas come at 120
    // per notch and become lines, so one notch scrolls 18 points.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF raw =
        precise ? QPointF(event->pixelDelta()) / m_scale : QPointF(event->angleDelta()) / 120.0;
    const std::optional<double> delta = wheelDelta(raw.x(), raw.y(), precise);
    if (!delta) {
        event->ignore();
        return;
    }
    storeOffset(m.clampedOffset(offset() - *delta));
    event->accept();
}

bool HistoryCompactCarouselView::eventFilter(QObject* watched, QEvent* event) {
    // The cards' own presses stay theirs; the row only follows a horizontal drag while it can scroll.
    auto* card = qobject_cast<HistoryCardView*>(watched);
    if (!card)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Measured in the row's coordinates, as the card under the pointer moves with the drag
            // and its local x would hardly change.
            m_dragStartX = mapFromGlobal(e->globalPosition()).x() / m_scale;
            if (m_springFrames)
                m_springFrames->stop(); // the row stays where the press caught it
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_dragStartX || !metrics().isScrollable() || !(e->buttons() & Qt::LeftButton))
            break;
        const double translation = mapFromGlobal(e->globalPosition()).x() / m_scale - *m_dragStartX;
        // The 6 points only decide whether a drag starts; once it has, smaller translations count
        // too, so the row can be dragged back to where it began.
        if (!m_isDraggingContent && std::abs(translation) < 6)
            break;
        m_isDraggingContent = true;
        m_dragTranslation = translation;
        layoutCards();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_isDraggingContent) {
            const Metrics m = metrics();
            const double translation = m_dragTranslation;
            // Cleared before storing, because storeOffset lays out the cards and would subtract
            // the translation a second time; the flag goes first too, so that layout restores the
            // open hand.
            m_dragTranslation = 0;
            m_isDraggingContent = false;
            storeOffset(m.clampedOffset(offset() - translation));
        }
        m_dragStartX.reset();
        break;
    default:
        break;
    }
    return false;
}

// Drops an unfinished drag without storing it, so no translation is left over when the row shows
// again.
void HistoryCompactCarouselView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_dragStartX.reset();
    m_dragTranslation = 0;
    m_isDraggingContent = false;
    unsetCursor();
}

void HistoryCompactCarouselView::updateCursor() {
    if (!metrics().isScrollable())
        unsetCursor();
    else
        setCursor(m_isDraggingContent ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}
