/*
 * Draws a scaled preview of a quick access card in one widget and lets the user hover, drag and
 * drop actions between its slots, its swipe targets and the space around it. Assignments live in
 * the two stores: painting, hit testing and accessibility read them afresh, while drops and the
 * context menu write to them, and the stores' change signals bring the repaint. Geometry comes in
 * frame coordinates and is shifted by the frame's origin into widget coordinates, which pointer
 * events use. Hover state feeds two fade animations for the labels, and drop state feeds the
 * highlights. Screen readers see one child per slot or swipe target, numbered with slots first.
 */
#include "QuickAccessSettingsPreviewCard.h"

#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "QuickAccessActionDragPreview.h"
#include "QuickAccessPreviewGeometry.h"
#include "QuickAccessPreviewSlotViews.h"
#include "QuickAccessSettingsPreviewThumbnail.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>
#include <array>
#include <cmath>

namespace G = QuickAccessPreviewGeometry;
namespace V = QuickAccessPreviewSlotViews;
using Kind = QuickAccessSettingsPreviewCard::Target::Kind;

namespace {

constexpr int labelFadeMs = 120;

// Element indexes 0 to 5 are the slots in enum order. There is no range check, so callers test for
// an index below 6 first.
QuickAccessActionSlot slotAt(int index) {
    return EnumCases<QuickAccessActionSlot>::all[size_t(index)];
}

// Swipe directions follow the six slots in the element numbering, so index 6 is the first
// direction and 7 the second. An index below 6 would wrap to a huge array position.
QuickAccessSwipeDirection directionAt(int index) {
    return EnumCases<QuickAccessSwipeDirection>::all[size_t(index - 6)];
}

// For a round shape the test is against the circle inscribed by the rect's width, so the rect has
// to be square. In a 24-point frame the radius is 12: a point 9 right and 9 below the centre gives
// 81 + 81 = 162, more than 144, and misses although it lies inside the square.
bool contains(const QRectF& rect, bool round, const QPointF& point) {
    if (!round)
        return rect.contains(point);
    const QPointF d = point - rect.center();
    const double r = rect.width() / 2;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

// Each slot and swipe target is an element of its own for screen readers (and the tests): they
// are drawn, not widgets.
class PreviewElementAccessible : public QAccessibleInterface {
public:
    // Holds the card through a QPointer because an assistive tool may still keep the element when
    // the card is gone; each query that needs the card then falls back to an empty answer.
    PreviewElementAccessible(QuickAccessSettingsPreviewCard* card, int index)
        : m_card(card), m_index(index) {}
    bool isValid() const override { return m_card; }
    // There is no QObject behind a drawn element, so Qt cannot find this interface by object. That
    // is why the parent registers it by hand and keeps the id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_card ? m_card->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_card); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!m_card)
            return {};
        if (t == QAccessible::Name)
            return m_card->elementName(m_index);
        if (t == QAccessible::Description)
            return m_card->elementDescription(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_card ? m_card->elementScreenRect(m_index) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        // A destroyed card counts as invisible too, so a leftover element is not announced as
        // present.
        if (!m_card || !m_card->isVisible())
            s.invisible = true;
        return s;
    }

private:
    QPointer<QuickAccessSettingsPreviewCard> m_card;
    int m_index;
};

// Creates its child interfaces on first request and keeps their ids, where 0 means not created
// yet. Registering hands an interface to Qt's accessibility cache, so the destructor removes each
// one through its id instead of deleting a pointer.
class PreviewCardAccessible : public QAccessibleWidget {
public:
    explicit PreviewCardAccessible(QWidget* card) : QAccessibleWidget(card, QAccessible::Grouping) {}
    ~PreviewCardAccessible() override {
        for (QAccessible::Id id : m_ids)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return QuickAccessSettingsPreviewCard::elementCount; }
    // Const in Qt's interface, yet it fills the id table on first use, which is why that table is
    // mutable. Later calls return the same interface for the same index, so a client's identity
    // comparisons hold. Out-of-range indexes give null.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (!m_ids[size_t(index)]) {
            auto* element =
                new PreviewElementAccessible(static_cast<QuickAccessSettingsPreviewCard*>(widget()), index);
            m_ids[size_t(index)] = QAccessible::registerAccessibleInterface(element);
        }
        return QAccessible::accessibleInterface(m_ids[size_t(index)]);
    }
    // Looks only among children already created: an interface that was never handed out cannot be
    // one of them, and searching should not create the others.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (m_ids[size_t(i)] && QAccessible::accessibleInterface(m_ids[size_t(i)]) == child)
                return i;
        return -1;
    }
    // The coordinates are screen coordinates, matching the rect each child reports. The plain rect
    // decides here, so the corners around a round slot count as part of it, unlike in mouse
    // hovering.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    mutable std::array<QAccessible::Id, QuickAccessSettingsPreviewCard::elementCount> m_ids{};
};

// Qt offers each factory a class name and takes null to mean "not mine", so anything but the
// preview card must return null. The string has to match the class's meta-object name; renaming
// the class without it would silently drop the child elements.
QAccessibleInterface* previewAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QuickAccessSettingsPreviewCard") && object && object->isWidgetType())
        return new PreviewCardAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// With blur 8 and opacity 0.12 the four layers grow by 1, 2, 3 and 4 points, each with alpha 0.03.
// They overlap fully under the shape and thin out towards the rim, which gives the soft edge. The
// corner radius grows along, so the outlines stay parallel.
void paintShadow(QPainter& p, const QRectF& rect, double radius, double opacity, double blur, double dy) {
    // A few widening layers stand in for a blurred shadow.
    const int layers = 4;
    for (int i = 1; i <= layers; ++i) {
        const double grow = blur * i / layers / 2;
        QPainterPath s;
        s.addRoundedRect(rect.translated(0, dy).adjusted(-grow, -grow, grow, grow), radius + grow,
                         radius + grow);
        p.fillPath(s, QColor::fromRgbF(0, 0, 0, float(opacity / layers)));
    }
}

} // namespace

// The stores are kept as references and must outlive the card. Both animations are children of the
// card and are deleted with it.
QuickAccessSettingsPreviewCard::QuickAccessSettingsPreviewCard(
    double scale, QuickAccessActionConfigurationStore& actionStore,
    QuickAccessSwipeActionStore& swipeActionStore, bool isReordering, QWidget* parent)
    : QWidget(parent), m_scale(scale), m_actions(actionStore), m_swipes(swipeActionStore),
      m_isReordering(isReordering), m_slotLabelFade(new QVariantAnimation(this)),
      m_swipeLabelFade(new QVariantAnimation(this)) {
    // The static initialiser runs once per process, however many cards are made, so the factory is
    // installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(previewAccessibleFactory);
        return true;
    }();
    (void)installed;
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Its width gives way down to the least label margin in a narrow window.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const std::array<std::pair<QVariantAnimation*, double*>, 2> fades{
        {{m_slotLabelFade, &m_slotLabelAmount}, {m_swipeLabelFade, &m_swipeLabelAmount}}};
    for (auto [fade, amount] : fades) {
        fade->setDuration(labelFadeMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        // Captures the pointer to the member amount by value, as the loop variables are gone when
        // the signal fires. The card is the context object, so the connection ends with it.
        connect(fade, &QVariantAnimation::valueChanged, this, [this, amount](const QVariant& v) {
            *amount = v.toDouble();
            update();
        });
    }
    connect(&m_actions, &QuickAccessActionConfigurationStore::slotAssignmentsChanged, this,
            &QuickAccessSettingsPreviewCard::storesChanged);
    connect(&m_actions, &QuickAccessActionConfigurationStore::enabledActionsChanged, this,
            &QuickAccessSettingsPreviewCard::storesChanged);
    connect(&m_swipes, &QuickAccessSwipeActionStore::actionsChanged, this,
            &QuickAccessSettingsPreviewCard::storesChanged);
}

// The size hints depend on the scale, so the layout has to be told to ask for them again; a
// repaint alone would draw the new frame into the old widget size.
void QuickAccessSettingsPreviewCard::setScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    updateGeometry();
    update();
}

// Drops are refused while reordering. A highlight that is showing when reordering starts is
// cleared at once, without waiting for the next drag event.
void QuickAccessSettingsPreviewCard::setReordering(bool reordering) {
    m_isReordering = reordering;
    if (reordering)
        setDropTarget({});
}

// Rounds the frame up so that a fractional size is not cut off, then adds room on both sides for
// hover labels wider than the frame. The size policy makes this width the upper limit.
QSize QuickAccessSettingsPreviewCard::sizeHint() const {
    const QSizeF frame = G::frameSize(m_scale);
    return {int(std::ceil(frame.width())) + 2 * labelMargin, int(std::ceil(frame.height()))};
}

QSize QuickAccessSettingsPreviewCard::minimumSizeHint() const {
    const QSizeF frame = G::frameSize(m_scale);
    return {int(std::ceil(frame.width())) + 2 * leastLabelMargin, int(std::ceil(frame.height()))};
}

// Centres the frame in the widget: at 400 points wide with a 300-point frame it starts at x = 50.
// It changes with the widget's size, so rects derived from it should be computed when needed and
// not stored.
QPointF QuickAccessSettingsPreviewCard::origin() const {
    const QSizeF frame = G::frameSize(m_scale);
    return {(width() - frame.width()) / 2, (height() - frame.height()) / 2};
}

QRectF QuickAccessSettingsPreviewCard::frameRect() const {
    return {origin(), G::frameSize(m_scale)};
}

std::optional<QuickAccessActionKind>
QuickAccessSettingsPreviewCard::slotAction(QuickAccessActionSlot slot) const {
    return m_actions.action(slot);
}

std::optional<QuickAccessActionKind>
QuickAccessSettingsPreviewCard::swipeAction(QuickAccessSwipeDirection direction) const {
    return m_swipes.action(direction);
}

// An empty slot counts as not enabled, since there is no action to ask about.
bool QuickAccessSettingsPreviewCard::slotEnabled(QuickAccessActionSlot slot) const {
    const auto action = slotAction(slot);
    return action && m_actions.isEnabled(*action);
}

// Returns widget coordinates. A pill's width follows its current action, so assigning another
// action changes its hit and drop area as well as its look; a corner slot's rect depends on the
// scale and position alone.
QRectF QuickAccessSettingsPreviewCard::slotRect(QuickAccessActionSlot slot) const {
    const QRectF local =
        G::isCornerSlot(slot)
            ? G::cornerSlotRect(m_scale, slot)
            : G::pillRect(m_scale, slot, V::textSlotWidth(slotAction(slot), G::maxPillWidth(m_scale)));
    return local.translated(origin());
}

QString QuickAccessSettingsPreviewCard::paintedSlotTitle(QuickAccessActionSlot slot) const {
    const auto action = slotAction(slot);
    if (G::isCornerSlot(slot) || !action)
        return {};
    return V::textSlotTitle(*action, slotRect(slot).width()).first;
}

QRectF QuickAccessSettingsPreviewCard::swipeTargetRect(QuickAccessSwipeDirection direction) const {
    return G::swipeTargetRect(m_scale, direction).translated(origin());
}

// Slots are tested before swipe targets, and the first match wins. Corner slots are hit as circles
// and pills as rects; empty slots count too, so they can still show a tooltip.
QuickAccessSettingsPreviewCard::Target
QuickAccessSettingsPreviewCard::hoverTargetAt(const QPointF& point) const {
    for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all)
        if (contains(slotRect(slot), G::isCornerSlot(slot), point))
            return {Kind::slot, slot};
    for (QuickAccessSwipeDirection direction : EnumCases<QuickAccessSwipeDirection>::all)
        if (swipeTargetRect(direction).contains(point))
            return {Kind::swipe, {}, direction};
    return {};
}

// More generous than hovering: a corner slot takes drops over its whole drop rect, not just its
// circle. The order matters, since slots lie inside the card and the card inside the frame:
// testing the frame first would turn every drop into a removal. Points outside the frame, in the
// label margins, give no target.
QuickAccessSettingsPreviewCard::Target
QuickAccessSettingsPreviewCard::dropTargetAt(const QPointF& point) const {
    for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all) {
        const QRectF area = G::isCornerSlot(slot) ? G::cornerSlotDropRect(m_scale, slot).translated(origin())
                                                  : slotRect(slot);
        if (area.contains(point))
            return {Kind::slot, slot};
    }
    for (QuickAccessSwipeDirection direction : EnumCases<QuickAccessSwipeDirection>::all)
        if (swipeTargetRect(direction).contains(point))
            return {Kind::swipe, {}, direction};
    // The card itself takes no drop: a release that misses a slot by a little removes nothing.
    if (G::cardRect(m_scale).translated(origin()).contains(point))
        return {};
    if (frameRect().contains(point))
        return {Kind::removal};
    return {};
}

bool QuickAccessSettingsPreviewCard::accepts(const QMimeData* data) const {
    return !m_isReordering && QuickAccessActionDragPayload::load(data).has_value();
}

// Works only on the stores it is handed. A drop on a slot or swipe target writes the dragged
// action there without looking at where it came from. A removal does depend on the source: it
// empties the slot or direction the drag started from, and does nothing when the source is
// neither.
void QuickAccessSettingsPreviewCard::applyDrop(const QuickAccessActionDragPayload& payload,
                                               const Target& target,
                                               QuickAccessActionConfigurationStore& actions,
                                               QuickAccessSwipeActionStore& swipes) {
    switch (target.kind) {
    case Kind::slot:
        actions.assignAction(payload.action, target.slot);
        return;
    case Kind::swipe:
        swipes.setAction(target.direction, payload.action);
        return;
    case Kind::removal:
        if (const auto* slot = std::get_if<QuickAccessActionSlot>(&payload.source))
            actions.clearSlot(*slot);
        else if (const auto* direction = std::get_if<QuickAccessSwipeDirection>(&payload.source))
            swipes.setAction(*direction, std::nullopt);
        return;
    case Kind::none:
        return;
    }
}

// An empty slot gets no drawn label, though it still has a tooltip.
bool QuickAccessSettingsPreviewCard::showsSlotLabel() const {
    return m_hoveredSlot && slotAction(*m_hoveredSlot);
}

bool QuickAccessSettingsPreviewCard::showsSwipeLabel() const {
    return m_hoveredSwipe && !m_hoveredSlot;
}

// Starts from the current amount, not from an end, so a label that is 0.4 visible when the pointer
// leaves fades from 0.4 to 0 without a jump. The two early returns cover a fade already heading
// for the target and one resting there; otherwise repeated calls would keep restarting the fade.
void QuickAccessSettingsPreviewCard::animateLabel(QVariantAnimation* animation, bool shown) {
    const double current = animation == m_slotLabelFade ? m_slotLabelAmount : m_swipeLabelAmount;
    const double target = shown ? 1 : 0;
    if (animation->state() == QAbstractAnimation::Running && animation->endValue().toDouble() == target)
        return;
    if (animation->state() != QAbstractAnimation::Running && current == target)
        return;
    animation->stop();
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

// At most one of slot and swipe is set afterwards. Returning early when nothing changed matters,
// as this runs on every mouse move.
void QuickAccessSettingsPreviewCard::setHover(const Target& target) {
    const std::optional<QuickAccessActionSlot> slot =
        target.kind == Kind::slot ? std::optional(target.slot) : std::nullopt;
    const std::optional<QuickAccessSwipeDirection> swipe =
        target.kind == Kind::swipe ? std::optional(target.direction) : std::nullopt;
    if (slot == m_hoveredSlot && swipe == m_hoveredSwipe)
        return;
    m_hoveredSlot = slot;
    m_hoveredSwipe = swipe;
    // The painted label is remembered apart from the hovered one. Moving onto nothing, or onto an
    // empty slot, leaves the old value in place, so the fade-out still knows what to draw. Moving
    // between two filled slots swaps the label at once while its opacity stays as it is.
    if (showsSlotLabel())
        m_paintedSlotLabel = m_hoveredSlot;
    if (showsSwipeLabel())
        m_paintedSwipeLabel = m_hoveredSwipe;
    animateLabel(m_slotLabelFade, showsSlotLabel());
    animateLabel(m_swipeLabelFade, showsSwipeLabel());
    QString tip;
    if (slot)
        tip = V::slotTooltip(*slot, slotAction(*slot));
    else if (swipe)
        tip = V::swipeTooltip(*swipe, swipeAction(*swipe));
    setToolTip(tip);
    update();
}

// Turns the target into the three highlight fields, at most one of which is set. The default
// target clears them all, which is how the drag handlers end a highlight.
void QuickAccessSettingsPreviewCard::setDropTarget(const Target& target) {
    const auto slot = target.kind == Kind::slot ? std::optional(target.slot) : std::nullopt;
    const auto swipe = target.kind == Kind::swipe ? std::optional(target.direction) : std::nullopt;
    const bool removal = target.kind == Kind::removal;
    if (slot == m_dropSlot && swipe == m_dropSwipe && removal == m_removeTargeted)
        return;
    m_dropSlot = slot;
    m_dropSwipe = swipe;
    m_removeTargeted = removal;
    update();
}

// Runs for changes made here and for those made elsewhere to the same stores, so the code that
// writes to a store need not repaint the card.
void QuickAccessSettingsPreviewCard::storesChanged() {
    // A label for a slot that has just been emptied goes.
    animateLabel(m_slotLabelFade, showsSlotLabel());
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

// Judges by the palette's window colour: lightness runs from 0 to 255, and the lower half counts
// as dark.
bool QuickAccessSettingsPreviewCard::isDark() const {
    return palette().color(QPalette::Window).lightness() < 128;
}

QString QuickAccessSettingsPreviewCard::elementName(int index) const {
    if (index < 6)
        return QuickAccessActionSlots::settingsTitle(slotAt(index));
    const auto direction = directionAt(index);
    return V::swipeAccessibleName(direction, swipeAction(direction));
}

QString QuickAccessSettingsPreviewCard::elementDescription(int index) const {
    if (index < 6)
        return V::slotTooltip(slotAt(index), slotAction(slotAt(index)));
    return {};
}

// The local rect has fractional edges, so position and size are rounded to whole points separately
// before they go to the screen reader.
QRect QuickAccessSettingsPreviewCard::elementScreenRect(int index) const {
    const QRectF local = index < 6 ? slotRect(slotAt(index)) : swipeTargetRect(directionAt(index));
    return QRect(mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
}

// ---- Painting -------------------------------------------------------------------------------

void QuickAccessSettingsPreviewCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the painter works in frame coordinates, the ones the geometry helpers return,
    // so their rects are used without adding the origin.
    p.translate(origin());
    const QPalette pal = palette();
    const QRectF frame(QPointF(0, 0), G::frameSize(m_scale));

    if (m_removeTargeted) {
        QPen pen(QColor::fromRgbF(1, 0.23f, 0.19f, 0.65f), 1);
        pen.setDashPattern({6, 5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The half-point inset keeps a 1-point line centred inside the frame; on the edge itself,
        // half of it would fall outside.
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }

    for (QuickAccessSwipeDirection d : EnumCases<QuickAccessSwipeDirection>::all)
        V::paintSwipeArrow(p, G::arrow(m_scale, d), d, m_hoveredSwipe == d || m_dropSwipe == d, pal);

    // The stack: a neighbour above and below, clipped so that a strip of each shows.
    const QRectF card = G::cardRect(m_scale);
    const QSize thumbSize(int(std::lround(card.width())), int(std::lround(card.height())));
    // One image, made for the card's size and the device pixel ratio, serves the card and both
    // neighbours.
    const QImage thumbnail =
        QuickAccessSettingsPreviewThumbnail::image(thumbSize, isDark(), devicePixelRatioF());
    p.save();
    p.setClipRect(G::stackClip(m_scale));
    for (bool above : {true, false}) {
        const QRectF r = G::neighbourRect(m_scale, above);
        p.save();
        p.setOpacity(0.72);
        paintShadow(p, r, G::cornerRadius, 0.12, 8, 4);
        QPainterPath shape;
        shape.addRoundedRect(r, G::cornerRadius, G::cornerRadius);
        // Intersecting keeps the strip clip set above in force; replacing it would paint the whole
        // neighbour instead of the strip.
        p.setClipPath(shape, Qt::IntersectClip);
        p.drawImage(r, thumbnail);
        p.fillRect(r, QColor::fromRgbF(0, 0, 0, 0.10f));
        p.setClipping(false);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), G::cornerRadius, G::cornerRadius);
        p.restore();
    }
    p.restore();

    paintShadow(p, card, G::cornerRadius, 0.16, 10, 5);
    {
        p.save();
        QPainterPath shape;
        shape.addRoundedRect(card, G::cornerRadius, G::cornerRadius);
        p.setClipPath(shape);
        p.drawImage(card, thumbnail);
        p.fillRect(card, QColor::fromRgbF(0, 0, 0, 0.38f));
        p.restore();
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.20f), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), G::cornerRadius, G::cornerRadius);
    }
    // slotRect answers in widget coordinates while the painter is already shifted, so the origin
    // is taken off again. Without this the slots would be moved twice.
    const QPointF back = -origin();
    for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all) {
        const QRectF r = slotRect(slot).translated(back);
        const bool targeted = m_dropSlot == slot;
        if (G::isCornerSlot(slot))
            V::paintIconSlot(p, r, slotAction(slot), slotEnabled(slot), targeted, pal);
        else
            V::paintTextSlot(p, r, slotAction(slot), slotEnabled(slot), targeted, pal);
    }
    for (QuickAccessSwipeDirection d : EnumCases<QuickAccessSwipeDirection>::all)
        V::paintSwipeZone(p, m_scale, d, swipeAction(d), m_dropSwipe == d, m_hoveredSwipe == d, pal);

    // The labels scale from 0.96 as they fade in.
    const QPointF centre = frame.center();
    // Scales around the label's own centre by moving it to the origin and back; scaling alone
    // would also shift the label. At amount 0.5 the label is half opaque and drawn at 0.96 + 0.02
    // = 0.98 of its size. At 0 nothing is drawn.
    auto withTransition = [&](double amount, const QPointF& at, const auto& paint) {
        if (amount <= 0)
            return;
        p.save();
        p.setOpacity(amount);
        const double s = 0.96 + 0.04 * amount;
        p.translate(at);
        p.scale(s, s);
        p.translate(-at);
        paint(at);
        p.restore();
    };
    if (m_paintedSlotLabel)
        if (const auto action = slotAction(*m_paintedSlotLabel))
            withTransition(m_slotLabelAmount, centre + G::slotLabelOffset(m_scale, *m_paintedSlotLabel),
                           [&](const QPointF& at) {
                               V::paintActionPopover(p, at, *action, *m_paintedSlotLabel,
                                                     m_actions.isEnabled(*action), pal);
                           });
    if (m_paintedSwipeLabel)
        withTransition(m_swipeLabelAmount, centre + G::swipeLabelOffset(m_scale, *m_paintedSwipeLabel),
                       [&](const QPointF& at) {
                           V::paintSwipeZonePopover(p, at, *m_paintedSwipeLabel,
                                                    swipeAction(*m_paintedSwipeLabel), pal);
                       });
}

// ---- Pointer --------------------------------------------------------------------------------

bool QuickAccessSettingsPreviewCard::event(QEvent* event) {
    // The hover is refreshed from the event's own position first, so the text belongs to the
    // element under the pointer. An empty tip also hides one still on screen. Returning true keeps
    // the default handling from showing a tooltip of its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        setHover(hoverTargetAt(help->pos()));
        if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

// Empty slots and targets give no payload, so pressing on them never starts a drag. The source
// goes along with the action because a removal needs to know what to clear.
std::optional<QuickAccessActionDragPayload>
QuickAccessSettingsPreviewCard::payloadAt(const QPointF& point) const {
    const Target target = hoverTargetAt(point);
    if (target.kind == Kind::slot)
        if (const auto action = slotAction(target.slot))
            return QuickAccessActionDragPayload{*action, target.slot};
    if (target.kind == Kind::swipe)
        if (const auto action = swipeAction(target.direction))
            return QuickAccessActionDragPayload{*action, target.direction};
    return std::nullopt;
}

void QuickAccessSettingsPreviewCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        // The payload is taken at the press, not when the drag begins: by then the pointer has
        // travelled and may be over a neighbouring slot.
        m_pressPayload = payloadAt(event->position());
    }
    QWidget::mousePressEvent(event);
}

void QuickAccessSettingsPreviewCard::mouseMoveEvent(QMouseEvent* event) {
    setHover(hoverTargetAt(event->position()));
    // Small movements during a click do not start a drag. The distance is horizontal plus vertical
    // travel, so with a threshold of 10, moving 6 across and 4 down is enough.
    if ((event->buttons() & Qt::LeftButton) && m_pressPayload &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const QuickAccessActionDragPayload payload = *m_pressPayload;
        // Cleared before the drag starts, since startDrag runs a nested event loop and a later
        // move must not begin a second drag from the same press. The copy above keeps the payload
        // alive. Nothing after the call touches the card, which may be gone by then.
        m_pressPayload.reset();
        startDrag(payload);
    }
}

void QuickAccessSettingsPreviewCard::mouseReleaseEvent(QMouseEvent* event) {
    m_pressPayload.reset();
    QWidget::mouseReleaseEvent(event);
}

void QuickAccessSettingsPreviewCard::leaveEvent(QEvent* event) {
    setHover({});
    QWidget::leaveEvent(event);
}

void QuickAccessSettingsPreviewCard::startDrag(const QuickAccessActionDragPayload& payload) {
    // The nested event loop in exec() can delete the card, so it is watched through a QPointer and
    // touched afterwards only if it still exists.
    QPointer<QuickAccessSettingsPreviewCard> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(QuickAccessActionDragPayload::itemProvider(payload.action, payload.source));
    const QImage picture =
        QuickAccessActionDragPreview::image(payload.action, palette(), devicePixelRatioF());
    drag->setPixmap(QPixmap::fromImage(picture));
    // Puts the pointer at the middle of the picture. The hot spot is in logical points while the
    // image size is in pixels: 120 pixels at a ratio of 2 are 60 points wide, so the spot is at
    // 30.
    drag->setHotSpot(QPoint(int(picture.width() / picture.devicePixelRatio() / 2),
                            int(picture.height() / picture.devicePixelRatio() / 2)));
    // exec() returns when the drag ends, wherever it was released.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (self)
        self->setDropTarget({});
}

// Only swipe targets have a menu here; elsewhere the event goes to the base class. The direction
// is copied into the actions, so they act on the target that was clicked even if the hover changes
// while the menu is open.
void QuickAccessSettingsPreviewCard::contextMenuEvent(QContextMenuEvent* event) {
    const Target target = hoverTargetAt(event->pos());
    if (target.kind != Kind::swipe) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    const QuickAccessSwipeDirection direction = target.direction;
    menu.addAction(L10n::PreferencesQuickAccess::swipeZoneResetToDismiss(), this,
                   [this, direction] { m_swipes.setAction(direction, QuickAccessActionKind::dismiss); });
    menu.addAction(L10n::PreferencesQuickAccess::swipeZoneClearAction(), this,
                   [this, direction] { m_swipes.setAction(direction, std::nullopt); });
    menu.exec(event->globalPos());
}

// ---- Drops ----------------------------------------------------------------------------------

void QuickAccessSettingsPreviewCard::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken wherever it enters, so that the moves inside keep arriving; each move says whether a
    // drop would land where the pointer is.
    setDropTarget(dropTargetAt(event->position()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QuickAccessSettingsPreviewCard::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts(event->mimeData())) {
        setDropTarget({});
        event->ignore();
        return;
    }
    const Target target = dropTargetAt(event->position());
    setDropTarget(target);
    // Ignoring a move refuses a drop at this spot only. The drag stays with the card, and the next
    // move over a target accepts it again.
    if (target.kind == Kind::none) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QuickAccessSettingsPreviewCard::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTarget({});
    QWidget::dragLeaveEvent(event);
}

void QuickAccessSettingsPreviewCard::dropEvent(QDropEvent* event) {
    // Checked again at the drop itself, as reordering may have begun since the last move. The
    // short circuit leaves the payload empty for refused data.
    const auto payload =
        accepts(event->mimeData()) ? QuickAccessActionDragPayload::load(event->mimeData()) : std::nullopt;
    const Target target = dropTargetAt(event->position());
    setDropTarget({});
    if (!payload || target.kind == Kind::none) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The target was worked out before this call, against the layout the user saw; writing to a
    // store can change a pill's width. The event is already answered and the highlight cleared
    // when the stores send their signals.
    applyDrop(*payload, target, m_actions, m_swipes);
}
