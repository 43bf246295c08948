/*
 * Turns the Qt mouse, key, menu and paint events of one timeline row into calls on m_core, which
 * holds the pointer and drag state, and on m_policy, which reads and edits the document. A left
 * press is only remembered: moving past the threshold makes it a drag, while releasing before that
 * starts a timer whose end performs the click, unless a double click stops it first. Handlers
 * usually finish with documentChanged, which brings the placeholder up to date and asks for a
 * repaint. Blocks, keys and the context menu wait until the source has a length above zero.
 */
#include "Features/VideoEditor/Components/SegmentTimelineTrack.h"

#include "Features/VideoEditor/Components/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/SegmentTrackAccessible.h"
#include "Features/VideoEditor/Components/TimelineKeys.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QToolTip>

namespace {

constexpr double headerInset = 6;
constexpr double headerSpacing = 4;
constexpr double headerFontSize = 9;

QFont headerFont() {
    return Typography::systemFont(headerFontSize, QFont::Medium);
}

} // namespace

// m_core is built from *m_policy, so the policy must not be null and has to be initialised before
// the core.
SegmentTimelineTrack::SegmentTimelineTrack(std::unique_ptr<SegmentTrackPolicy> policy,
                                           SegmentTrackCore::Clock clock, QWidget* parent)
    : QWidget(parent), m_policy(std::move(policy)), m_core(*m_policy, std::move(clock)) {
    SegmentTrackAccessible::install();
    TimelineKeys::passSpaceToPlay(*this);
    setMouseTracking(true);
    setFixedHeight(static_cast<int>(SegmentTrackCore::trackHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // A click or Tab gives the row the keys.
    setFocusPolicy(Qt::StrongFocus);
    m_clickTimer.setSingleShot(true);
    // Runs once the double-click interval has passed without a second press. The stored m_clickX
    // is used because the pointer may have moved since the release.
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        m_core.handleTap(m_clickX);
        documentChanged();
    });
    m_placeholderFade.setDuration(150);
    m_placeholderFade.setEasingCurve(QEasingCurve::OutCubic);
    // These two values hold only until the first fade; syncPlaceholder sets both again before each
    // start.
    m_placeholderFade.setStartValue(0.0);
    m_placeholderFade.setEndValue(1.0);
    connect(&m_placeholderFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// By now the derived row is already destroyed, so nothing called from here may rely on its
// overrides. m_policy and m_core are members of this class and still alive, which lets endDrag
// finish.
SegmentTimelineTrack::~SegmentTimelineTrack() {
    // A drag cut short still closes its undo step.
    endGesture();
}

QSize SegmentTimelineTrack::sizeHint() const {
    return {400, static_cast<int>(SegmentTrackCore::trackHeight)};
}

void SegmentTimelineTrack::documentChanged() {
    syncPlaceholder();
    update();
}

QIcon SegmentTimelineTrack::menuIcon(QStringView symbol, bool destructive) const {
    const QColor tint = destructive ? QColor(255, 59, 48) : PlatformColors::primary(palette());
    return QIcon(QPixmap::fromImage(SymbolImage::image(symbol, 16, tint, 2.0)));
}

void SegmentTimelineTrack::addAddItem(QMenu& menu, QStringView symbol, const QString& here,
                                      const QString& atPlayhead) {
    // The hover time is fixed while the menu is built, since the pointer leaves the spot to choose
    // an item. Hovering at 3.2 s adds at 3.2 s wherever the pointer goes next; without a hover,
    // the playhead is read only when the item is triggered.
    const std::optional<double> hoverTime =
        m_core.isHovering() ? std::optional(m_core.hoverTime()) : std::nullopt;
    QAction* add = menu.addAction(menuIcon(symbol), hoverTime ? here : atPlayhead);
    add->setObjectName(QStringLiteral("add"));
    connect(add, &QAction::triggered, this,
            [this, hoverTime] { m_policy->addAt(hoverTime.value_or(m_policy->playheadTime())); });
}

QAction* SegmentTimelineTrack::addDestructiveItem(QMenu& menu, QStringView symbol, const QString& title,
                                                  const QString& name, std::function<void()> action) {
    QAction* item = menu.addAction(menuIcon(symbol, true), title);
    item->setObjectName(name);
    item->setProperty("destructive", true);
    connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

// Starts a fade only when the visibility flips; calls that leave it unchanged just move the
// rectangle.
void SegmentTimelineTrack::syncPlaceholder() {
    const bool show = m_core.shouldShowPlaceholder();
    // The rectangle is left alone while hiding, so the placeholder fades out where it was last
    // shown.
    if (show)
        m_placeholderRect = SegmentBlockPainter::blockRect(m_core.placeholderX(), m_core.placeholderWidth());
    if (show == m_placeholderShown)
        return;
    // Read before m_placeholderShown changes and before the fade stops, because placeholderOpacity
    // depends on both. A fade-in interrupted at 0.6 then runs from 0.6 down to 0 instead of
    // jumping to 1 first.
    const double from = placeholderOpacity();
    m_placeholderShown = show;
    m_placeholderFade.stop();
    m_placeholderFade.setStartValue(from);
    m_placeholderFade.setEndValue(show ? 1.0 : 0.0);
    m_placeholderFade.start();
}

// The animation's value counts only while it runs; at rest the flag decides, so a value left over
// from an earlier fade is not used.
double SegmentTimelineTrack::placeholderOpacity() const {
    if (m_placeholderFade.state() == QAbstractAnimation::Running)
        return m_placeholderFade.currentValue().toDouble();
    return m_placeholderShown ? 1.0 : 0.0;
}

void SegmentTimelineTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(0, 0, width(), SegmentTrackCore::trackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 38));
    p.drawRoundedRect(row, Size::radiusXs, Size::radiusXs);

    // The header is painted before the blocks, so a block lying over it covers it.
    const Header h = header();
    const QColor secondary = PlatformColors::secondary(palette());
    double x = headerInset;
    x += SegmentBlockPainter::paintSymbol(p, x, row.center().y(), h.symbol, headerFontSize, secondary);
    SegmentBlockPainter::paintText(p, x + headerSpacing, row.center().y(), h.title, headerFont(), secondary);

    // Nothing is placed while the source's length is unknown.
    if (!(m_core.videoDuration() > 0))
        return;
    paintBlocks(p);

    if (const double opacity = placeholderOpacity(); opacity > 0) {
        const PlaceholderLook look = placeholderLook();
        p.setOpacity(opacity);
        SegmentBlockPainter::paintPlaceholder(p, m_placeholderRect, look.color, look.contentOpacity,
                                              look.symbol, look.text);
        p.setOpacity(1);
    }
}

void SegmentTimelineTrack::resizeEvent(QResizeEvent* event) {
    // The core needs the new width before documentChanged, which asks it for the placeholder's
    // position and width.
    m_core.setTimelineWidth(width());
    QWidget::resizeEvent(event);
    documentChanged();
}

// Nothing is selected or moved yet: the press becomes a drag in mouseMoveEvent or a click in
// mouseReleaseEvent.
void SegmentTimelineTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPosition = event->position();
    event->accept();
}

void SegmentTimelineTrack::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    m_core.hover(pos.x());
    if (m_pressPosition && !m_dragging) {
        const QPointF d = pos - *m_pressPosition;
        // The distance counts in both directions, so a purely vertical movement also starts a drag
        // and cancels the click.
        if (std::hypot(d.x(), d.y()) >= SegmentTrackCore::dragThreshold) {
            m_dragging = true;
            // The drag begins at the press point, not at the current one, so the part the user
            // pressed on is the part that is grabbed.
            m_core.beginDrag(m_pressPosition->x());
        }
    }
    // The offset is the total since the press: pressed at 100 with the pointer now at 130, the
    // core gets 30, whatever the previous move was. The press position is set here, because a drag
    // starts only with one and both release and hide end the drag before clearing it.
    if (m_dragging)
        m_core.continueDrag(pos.x() - m_pressPosition->x());
    documentChanged();
    event->accept();
}

// Does nothing without a running drag, so release, hide and the destructor can all call it and the
// core still gets one endDrag per beginDrag.
void SegmentTimelineTrack::endGesture() {
    if (!m_dragging)
        return;
    m_dragging = false;
    m_core.endDrag();
}

void SegmentTimelineTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_dragging) {
        endGesture();
    } else if (m_pressPosition) {
        m_clickX = m_pressPosition->x();
        m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
    m_pressPosition.reset();
    documentChanged();
    event->accept();
}

void SegmentTimelineTrack::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click's action is dropped; the second press starts neither a click nor a drag.
    m_clickTimer.stop();
    m_pressPosition.reset();
    m_core.handleDoubleTap(event->position().x());
    documentChanged();
    event->accept();
}

void SegmentTimelineTrack::enterEvent(QEnterEvent* event) {
    m_core.hover(event->position().x());
    documentChanged();
}

void SegmentTimelineTrack::leaveEvent(QEvent*) {
    m_core.hoverEnded();
    documentChanged();
}

void SegmentTimelineTrack::hideEvent(QHideEvent* event) {
    // A hidden row ends its drag (one undo step) and forgets the pointer.
    endGesture();
    m_pressPosition.reset();
    m_clickTimer.stop();
    // The hover has to end before syncPlaceholder, which asks the core whether a placeholder is
    // still due.
    m_core.hoverEnded();
    syncPlaceholder();
    QWidget::hideEvent(event);
}

void SegmentTimelineTrack::contextMenuEvent(QContextMenuEvent* event) {
    if (!(m_core.videoDuration() > 0))
        return;
    popUpMenu(event->globalPos());
    event->accept();
}

// popup returns at once and the menu deletes itself when closed, so its actions run after this
// call and must not capture references to locals.
void SegmentTimelineTrack::popUpMenu(const QPoint& globalPosition) {
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// Returns a copy, or nothing when no block is selected or the selected id has no span in the
// document.
std::optional<SegmentTrackPolicy::Span> SegmentTimelineTrack::selectedSpan() const {
    const auto id = m_policy->selectedId();
    if (!id)
        return std::nullopt;
    for (const auto& span : m_policy->spans())
        if (span.id == *id)
            return span;
    return std::nullopt;
}

void SegmentTimelineTrack::selectNeighbour(int direction) {
    auto spans = m_policy->spans();
    // With no spans the clamp below would have an upper bound of -1, under its lower bound of 0.
    if (spans.empty())
        return;
    // Up and Down follow time, not the document's order; the stable sort keeps blocks with equal
    // starts in document order, so repeated presses walk them consistently.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
    const auto selected = selectedSpan();
    auto at = selected ? std::find(spans.begin(), spans.end(), *selected) : spans.end();
    // Without a selection, Down takes the first block and Up the last. With one, the ends hold:
    // among three blocks, Down on index 2 gives clamp(3, 0, 2) = 2 and the same block stays
    // selected.
    qsizetype index = at == spans.end() ? (direction > 0 ? 0 : qsizetype(spans.size()) - 1)
                                        : std::clamp<qsizetype>(at - spans.begin() + direction, 0,
                                                                qsizetype(spans.size()) - 1);
    m_policy->select(spans[size_t(index)].id);
}

void SegmentTimelineTrack::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that keys carrying it still match the NoModifier checks below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!(m_core.videoDuration() > 0)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto selected = selectedSpan();
    if (const auto step = TimelineKeys::arrowStep(*event, m_policy->frameSeconds())) {
        if (selected) {
            SegmentTrackPolicy::Span moved = *selected;
            // Only the lower bound is applied here: a block at 0.02 s moved by -0.04 s lands on 0,
            // not on -0.02 s.
            moved.startTime = std::max(0.0, selected->startTime + *step);
            // The single write is wrapped like a drag, so each arrow press is an undo step of its
            // own.
            m_policy->beginGesture();
            m_policy->write(moved);
            m_policy->endGesture();
        } else {
            m_policy->stepPlayhead(*step);
        }
    } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        selectNeighbour(event->key() == Qt::Key_Down ? 1 : -1);
    } else if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
               modifiers == Qt::NoModifier) {
        if (selected)
            m_policy->remove(selected->id);
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               modifiers == Qt::NoModifier) {
        if (selected)
            m_policy->open(selected->id);
        else
            m_policy->addAt(m_policy->playheadTime());
    } else if (event->key() == Qt::Key_Menu ||
               (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        // Opened by key, the menu appears at the centre of the selected block, or in the middle of
        // the row when none is selected.
        const double x = selected ? m_core.layout(*selected).centerX() : width() / 2.0;
        popUpMenu(mapToGlobal(QPoint(int(x), height() / 2)));
    } else {
        // Unhandled keys go to the base class, which ignores them so that a parent widget can take
        // them.
        QWidget::keyPressEvent(event);
        return;
    }
    documentChanged();
}

bool SegmentTimelineTrack::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // With the row focused, Delete acts on the row's own block, not on the window's last one.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
            // matching shortcut. Delete with Ctrl or Shift is not claimed and can still be a
            // shortcut.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPointF pos = help->pos();
    QString tip = m_core.videoDuration() > 0 ? blockToolTip(pos) : QString();
    const Header h = header();
    // A block's own tip comes first, and the header's tip is offered only where the core finds no
    // segment under the pointer.
    if (tip.isEmpty() && !h.toolTip.isEmpty() && !m_core.interactionSegment(pos.x())) {
        // Repeats the layout of paintEvent and must change with it: with a symbol 12 wide and a
        // title 40 wide, the header runs from 6 to 6 + 12 + 4 + 40 = 62.
        const double headerEnd = headerInset + SymbolImage::sideForFontSize(headerFontSize) + headerSpacing +
                                 QFontMetricsF(headerFont()).horizontalAdvance(h.title);
        if (pos.x() >= headerInset && pos.x() <= headerEnd)
            tip = h.toolTip;
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        // Ignoring the event lets Qt offer the tooltip request to the parent widget.
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}
