/*
 * Lays out the history as a grid and keeps card widgets for the rows in view. Records arrive
 * through setRecords(), which first fits the hidden scroll bar's range and then calls
 * layoutCards(); a change of the bar's value calls layoutCards() too, so that value is the one
 * scroll offset. layoutCards() reuses cards by record id, then from the pool, and builds new ones
 * last. The grid itself paints what lies beneath the cards: their cached shadows, or the
 * placeholders during warm-up. Layout is computed in points and multiplied by m_scale when widgets
 * are placed.
 */
#include "HistoryExpandedGridView.h"

#include "Features/History/HistoryPalette.h"
#include "HistoryExpandedCaptureCardView.h"
#include "HistoryFloatingScrollbar.h"
#include "HistoryScrollController.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

using HistoryPalette::black;
using HistoryPalette::white;

constexpr double wheelNotchPoints = 54; // three lines of 18 points
// Counts hidden cards; those in view come on top of it.
constexpr qsizetype maxPooledCards = 64;

// Room around a card for its shadow's blur and drop, in pixels.
int shadowMargin(double scale) {
    // Rounded up, so a fraction does not cut the blur: 18 * 1.25 = 22.5 gives 23. shadowImage()
    // and paintEvent() must use the same margin, or shadows shift against their cards.
    return int(std::ceil(18 * scale));
}

} // namespace

HistoryExpandedGridView::HistoryExpandedGridView(HistoryFloatingManager* manager,
                                                 HistoryWindowController* controller,
                                                 HistoryThumbnailGenerator* thumbnails, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_controller(controller), m_thumbnails(thumbnails) {
    setObjectName(QStringLiteral("historyExpandedGrid"));
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->hide(); // the floating scrollbar stands for it
    m_bar->setSingleStep(18);
    m_scroll = new HistoryScrollController(this);
    m_scroll->attach(m_bar);
    m_scrollbar = new HistoryFloatingScrollbar(m_scroll, this);
    // Setting the range can move the value, so layoutCards() may already run from inside
    // updateScrollRange().
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { layoutCards(); });
}

double HistoryExpandedGridView::columnWidth(double width) {
    // At 1000 points: (1000 - 12 - 36) / 4 = 238. The floor of 1 keeps the width positive in a
    // grid narrower than its gaps.
    return std::max((width - 2 * sidePadding - (columns - 1) * columnSpacing) / columns, 1.0);
}

QRectF HistoryExpandedGridView::cardFrame(qsizetype index, double width) {
    const double w = columnWidth(width);
    const double h = HistoryExpandedCaptureCardView::cardHeight(w);
    // Index 5 is row 1, column 1; at 1000 points wide its left edge is 6 + 1 * (238 + 12) = 256.
    // Scrolling is not included here.
    const qsizetype row = index / columns, column = index % columns;
    return QRectF(sidePadding + double(column) * (w + columnSpacing),
                  topPadding + double(row) * (h + rowSpacing), w, h);
}

double HistoryExpandedGridView::contentHeight(qsizetype count, double width) {
    // With no rows the formula below would subtract a row gap, so the empty grid is handled apart.
    // Otherwise rows round up: five records make two rows with one gap.
    if (count == 0)
        return topPadding + bottomPadding;
    const qsizetype rows = (count + columns - 1) / columns;
    const double h = HistoryExpandedCaptureCardView::cardHeight(columnWidth(width));
    return topPadding + double(rows) * h + double(rows - 1) * rowSpacing + bottomPadding;
}

void HistoryExpandedGridView::setRecords(const QList<CaptureHistoryRecord>& records) {
    m_records = records;
    // The range comes first: a shorter list pulls the offset back into bounds before layoutCards()
    // reads it.
    updateScrollRange();
    layoutCards();
}

void HistoryExpandedGridView::setSelectedIds(const QSet<QUuid>& ids) {
    m_selectedIds = ids;
    // Cards outside the view need nothing now, as layoutCards() sets the selection on each card it
    // brings in.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setSelected(ids.contains(it.key()));
    update(); // the shadows beneath
}

void HistoryExpandedGridView::setPlaceholder(bool placeholder) {
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    // Cards then appear from the top once the warm-up ends.
    if (placeholder)
        m_bar->setValue(0);
    updateScrollRange();
    layoutCards();
    update();
}

void HistoryExpandedGridView::setScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_scrollbar->setScale(scale);
    // Nothing was resized, but the layout must run again at the new scale; the null event skips
    // the base class handler.
    resizeEvent(nullptr);
}

void HistoryExpandedGridView::setDark(bool dark) {
    m_dark = dark;
    m_scrollbar->setDark(dark);
    refreshCards();
}

void HistoryExpandedGridView::setBackgroundStyle(HistoryBackgroundStyle style) {
    m_style = style;
    refreshCards();
}

void HistoryExpandedGridView::refreshCards() {
    // Pooled cards are restyled as well, because layoutCards() styles just the cards it builds and
    // would otherwise bring one back with the old look.
    for (const auto& cards : {m_cards.values(), m_pool})
        for (HistoryExpandedCaptureCardView* card : cards) {
            card->setDark(m_dark);
            card->setBackgroundStyle(m_style);
        }
    update();
}

QList<HistoryExpandedCaptureCardView*> HistoryExpandedGridView::cards() const {
    QList<HistoryExpandedCaptureCardView*> out;
    // Follows the records because the hash has no useful order.
    for (const CaptureHistoryRecord& r : m_records)
        if (HistoryExpandedCaptureCardView* card = m_cards.value(r.id))
            out << card;
    return out;
}

void HistoryExpandedGridView::resizeEvent(QResizeEvent* event) {
    if (event)
        QWidget::resizeEvent(event);
    const double inset = 2 * m_scale, trackWidth = HistoryFloatingScrollbar::trackWidth * m_scale;
    m_scrollbar->setGeometry(QRectF(width() - inset - trackWidth, 0, trackWidth, height()).toAlignedRect());
    m_scrollbar->raise();
    updateScrollRange();
    layoutCards();
}

void HistoryExpandedGridView::updateScrollRange() {
    const double content = m_placeholder ? 0 : contentHeight(m_records.size(), viewportWidth());
    // A bar's maximum is the content less one page: 1000 points of content with a page of 400
    // scroll to 600. Content that fits, and the placeholders, leave a range of 0.
    const int page = std::max(1, int(std::lround(viewportHeight())));
    m_bar->setPageStep(page);
    m_bar->setRange(0, std::max(0, int(std::lround(content)) - page));
    m_scroll->updateScrollInfo();
}

void HistoryExpandedGridView::layoutCards() {
    const double width = viewportWidth(), offset = m_bar->value();
    qsizetype first = 0, last = -1;
    if (!m_placeholder && !m_records.isEmpty()) {
        // With 200-point rows including the gap, offset 500 and a 450-point viewport, the rows are
        // floor(496 / 200) = 2 to floor(946 / 200) = 4, so indices 8 to 19, cut at the last
        // record. If nothing is to be shown, last stays at -1 and the loops below do nothing.
        const double rowHeight = HistoryExpandedCaptureCardView::cardHeight(columnWidth(width)) + rowSpacing;
        const qsizetype firstRow =
            std::max<qsizetype>(0, qsizetype(std::floor((offset - topPadding) / rowHeight)));
        const qsizetype lastRow = qsizetype(std::floor((offset + viewportHeight() - topPadding) / rowHeight));
        first = firstRow * columns;
        last = std::min<qsizetype>(m_records.size() - 1, (lastRow + 1) * columns - 1);
    }
    // Cards out of view hide, which drops their loads, and wait in the pool for the records coming
    // into view; past a few pages' worth they go, later, since one may be handling its own event
    // (a context menu's delete) right now.
    const auto release = [this](HistoryExpandedCaptureCardView* card) {
        card->hide();
        if (m_pool.size() < maxPooledCards)
            m_pool << card;
        else
            card->deleteLater();
    };
    QSet<QUuid> inView;
    for (qsizetype i = first; i <= last; ++i)
        inView.insert(m_records.at(i).id);
    // Releasing comes before placing, so cards that just left the view can serve the records that
    // just entered it.
    for (auto it = m_cards.begin(); it != m_cards.end();)
        if (!inView.contains(it.key())) {
            release(it.value());
            it = m_cards.erase(it);
        } else {
            ++it;
        }

    QHash<QUuid, HistoryExpandedCaptureCardView*> keep;
    // Reserved once there is more than one row's worth of cards, from the fifth record on.
    const std::optional<QuickAccessDragScrollAxis> axis =
        m_records.size() > columns ? std::optional(QuickAccessDragScrollAxis::vertical) : std::nullopt;
    for (qsizetype i = first; i <= last; ++i) {
        const CaptureHistoryRecord& record = m_records.at(i);
        HistoryExpandedCaptureCardView* card = m_cards.take(record.id);
        if (!card && !m_pool.isEmpty())
            card = m_pool.takeLast();
        if (!card) {
            card = new HistoryExpandedCaptureCardView(record, m_manager, m_controller, m_thumbnails, this);
            card->setDark(m_dark);
            card->setBackgroundStyle(m_style);
            // The card may be showing another record by the time it is clicked, so the record is
            // looked up by its current id. The return right after the call matters: the handler
            // may lead to setRecords(), which replaces the list this loop walks.
            card->onTap = [this, card] {
                const QUuid id = card->record().id;
                for (const CaptureHistoryRecord& r : std::as_const(m_records))
                    if (r.id == id) {
                        if (onTap)
                            onTap(r);
                        return;
                    }
            };
        }
        card->setRecord(record);
        card->setSelected(m_selectedIds.contains(record.id));
        card->setReservedScrollAxis(axis);
        card->setCardWidth(columnWidth(width));
        card->setScale(m_scale);
        // The offset is taken off in points, before scaling: a card at 404 with offset 300 lands
        // at 104, which is pixel 156 at scale 1.5.
        const QRectF frame = cardFrame(i, width).translated(0, -offset);
        card->move(QPointF(frame.topLeft() * m_scale).toPoint());
        if (!card->isVisible())
            card->show();
        keep.insert(record.id, card);
    }
    m_cards = std::move(keep);
    // A newly built child widget is stacked above its siblings, so the scrollbar has to be brought
    // back to the front.
    m_scrollbar->raise();
    update();
}

// The reference points into m_shadows, and the next call may clear or grow that list. Use it at
// once and do not keep it.
const QPixmap& HistoryExpandedGridView::shadowImage(QSize cardSize, bool selected) {
    const double ratio = devicePixelRatioF();
    for (const Shadow& s : std::as_const(m_shadows))
        if (s.cardSize == cardSize && s.selected == selected && s.dark == m_dark && s.scale == m_scale &&
            s.pixelRatio == ratio)
            return s.image;
    // Resizing leaves behind images of sizes no longer used; dropping them all at eight bounds the
    // cache.
    if (m_shadows.size() >= 8)
        m_shadows.clear();
    const int margin = shadowMargin(m_scale);
    // A 238 by 200 card with margin 18 at ratio 2 needs 274 * 2 by 236 * 2 = 548 by 472 device
    // pixels.
    QPixmap image((QSizeF(cardSize + QSize(2 * margin, 2 * margin)) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(margin, margin);
    p.scale(m_scale, m_scale);
    HistoryExpandedCaptureCardView::paintShadow(p, QRectF(QPointF(), QSizeF(cardSize) / m_scale), selected,
                                                m_dark);
    p.end();
    m_shadows << Shadow{cardSize, selected, m_dark, m_scale, ratio, image};
    return m_shadows.last().image;
}

void HistoryExpandedGridView::wheelEvent(QWheelEvent* event) {
    if (m_placeholder)
        return;
    // Pixel deltas, where the device gives them, are preferred and converted to points; otherwise
    // 120 units are one notch. Turning the wheel up is positive and must lower the offset, hence
    // the subtraction.
    const double dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() / m_scale
                                                    : event->angleDelta().y() / 120.0 * wheelNotchPoints;
    m_scroll->scrollTo(m_scroll->offset() - dy);
    event->accept();
}

void HistoryExpandedGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_scale, m_scale);
    if (!m_placeholder) {
        // Shadow images and card positions are already in pixels, so the scale must not apply
        // again. Child widgets paint after their parent, which puts these beneath the cards.
        p.resetTransform();
        const int margin = shadowMargin(m_scale);
        for (const HistoryExpandedCaptureCardView* card : std::as_const(m_cards))
            p.drawPixmap(card->pos() - QPoint(margin, margin), shadowImage(card->size(), card->isSelected()));
        return;
    }
    const double width = viewportWidth();
    const double w = columnWidth(width);
    const double previewHeight = (w - 20) / 1.6;
    // For a 238-point column the preview is 218 / 1.6 = 136.25 high and the card 193.25. These
    // heights are separate from cardHeight(), so a change there does not carry over.
    const double h = 10 + previewHeight + 8 + 12 + 7 + 10 + 10;
    const QColor cardFill = m_dark ? white(0.05) : white(0.64);
    const QColor stroke = m_dark ? white(0.06) : black(0.05);
    const QColor fill = m_dark ? white(0.08) : black(0.06);
    const auto rounded = [&](const QRectF& r, double radius, const QColor& c) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, c);
    };
    for (int i = 0; i < placeholderCount; ++i) {
        const int row = i / columns, column = i % columns;
        const QRectF card(sidePadding + column * (w + columnSpacing), topPadding + row * (h + rowSpacing), w,
                          h);
        QPainterPath shape;
        shape.addRoundedRect(card, 20, 20);
        p.fillPath(shape, cardFill);
        p.setPen(QPen(stroke, 1));
        p.drawPath(shape);
        const QRectF inner = card.adjusted(10, 10, -10, -10);
        rounded(QRectF(inner.topLeft(), QSizeF(inner.width(), previewHeight)), 16, fill);
        rounded(QRectF(inner.left(), inner.top() + previewHeight + 8, inner.width(), 12), 5, fill);
        rounded(QRectF(inner.left(), inner.top() + previewHeight + 8 + 12 + 7, 96, 10), 4, fill);
    }
}
