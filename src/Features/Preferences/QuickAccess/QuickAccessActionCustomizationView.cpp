/*
 * Fills two sections of a settings form with a preview card and a list of action rows. The action
 * store holds the truth: a switch, a reorder or a reset writes to it, its change signals run
 * refresh, and refresh rearranges and repaints the rows. Rows know nothing of the stores and
 * report drags through callbacks the view sets. Two kinds of drag start from a row: the grip
 * reorders the list, moving the action as the pointer enters other rows, and the body carries the
 * action towards the card. m_dragged names the action of a running reorder.
 */
#include "QuickAccessActionCustomizationView.h"

#include "Features/Preferences/Components/SettingsForm.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Platform/Symbols/SymbolImage.h"
#include "QuickAccessActionDragPayload.h"
#include "QuickAccessActionDragPreview.h"
#include "QuickAccessSettingsPreviewCard.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void setSecondaryText(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, PlatformColors::secondary(p));
    label->setPalette(p);
}

} // namespace

// ---- Row ------------------------------------------------------------------------------------

QuickAccessActionConfigurationRow::QuickAccessActionConfigurationRow(QuickAccessActionKind action,
                                                                     QWidget* parent)
    : QWidget(parent), m_action(action) {
    setAcceptDrops(true);
    const QString title = QuickAccessActionKinds::settingsTitle(action);
    // Screen readers (and the tests) find the row by its action.
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);
    m_grip = new QLabel;
    m_grip->setFixedWidth(14);
    m_grip->setAlignment(Qt::AlignCenter);
    m_grip->setCursor(Qt::OpenHandCursor);
    m_grip->setAttribute(Qt::WA_Hover);
    m_grip->installEventFilter(this);
    layout->addWidget(m_grip);
    paintGrip();

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(QPixmap::fromImage(
        SymbolImage::image(QuickAccessActionKinds::systemImage(action), SymbolImage::sideForFontSize(14),
                           PlatformColors::secondary(), devicePixelRatioF())));
    body->addWidget(symbol);
    body->addWidget(new QLabel(title), 1);
    m_badge = new QLabel;
    m_badge->setFont(Typography::systemFont(9, QFont::DemiBold));
    m_badge->setContentsMargins(7, 3, 7, 3);
    m_badge->setAutoFillBackground(false);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(128, 128, 128, 46); border-radius: 8px; }"));
    setSecondaryText(m_badge);
    body->addWidget(m_badge);
    m_switch = new QCheckBox;
    m_switch->setAccessibleName(title);
    body->addWidget(m_switch);
    layout->addLayout(body, 1);
    // Installed once here; present() casts graphicsEffect() to this type without a check, so no
    // other effect may replace it.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

void QuickAccessActionConfigurationRow::paintGrip() {
    const QColor colour =
        m_gripHovered ? PlatformColors::secondary() : withOpacity(PlatformColors::primary(), 0.18);
    m_grip->setPixmap(QPixmap::fromImage(SymbolImage::image(
        u"line.3.horizontal", SymbolImage::sideForFontSize(11), colour, devicePixelRatioF())));
}

void QuickAccessActionConfigurationRow::present(std::optional<QuickAccessActionSlot> assignedSlot,
                                                bool enabled, bool divider, bool dragged) {
    m_badge->setText(assignedSlot ? QuickAccessActionSlots::settingsTitle(*assignedSlot)
                                  : L10n::PreferencesQuickAccess::notOnCard());
    {
        // Without the blocker setChecked would emit toggled, and a refresh would write the value
        // back to the store it came from.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(enabled);
    }
    m_divider = divider;
    m_highlighted = dragged;
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(dragged ? 0.35 : 1.0);
    update();
}

void QuickAccessActionConfigurationRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_highlighted)
        p.fillRect(rect(), withOpacity(palette().color(QPalette::Highlight), 0.15));
    if (m_divider)
        p.fillRect(QRect(0, height() - 1, width(), 1), PlatformColors::separator(palette()));
}

// Takes over the grip's mouse events so that the row's own handlers do not see a press on it. The
// accepted press leaves the mouse with the label until release, so later moves arrive here even
// when the pointer is outside the label.
bool QuickAccessActionConfigurationRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_grip)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        m_gripHovered = event->type() == QEvent::HoverEnter;
        paintGrip();
        return false;
    case QEvent::MouseButtonPress:
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance() &&
            startReorder)
            startReorder(this);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// The grip's hit area reaches 4 points beyond it, into the row's margin.
void QuickAccessActionConfigurationRow::mousePressEvent(QMouseEvent* event) {
    // m_pressAt is kept in one of two coordinate systems: the grip's for a press on the grip or
    // its margin, the row's for a press on the body. m_pressedBody tells mouseMoveEvent which one
    // applies.
    m_pressedBody = false;
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position().toPoint();
    // Left to right, the grip lies at x 10 to 23, so its area runs from 6 to 27 and stops short of
    // the body, which starts at 10 + 14 + 6 = 30.
    const QRect gripArea = m_grip->geometry().adjusted(-4, -4, 4, 4);
    if (gripArea.contains(m_pressAt)) {
        m_pressAt = m_grip->mapFrom(this, m_pressAt);
        return;
    }
    m_pressedBody = true;
}

void QuickAccessActionConfigurationRow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    if (!m_pressedBody) {
        // A press in the grip's margin: the same reorder as on the grip itself.
        if ((m_grip->mapFrom(this, at) - m_pressAt).manhattanLength() >= QApplication::startDragDistance() &&
            startReorder)
            startReorder(this);
        return;
    }
    // Manhattan length adds both directions: with a start distance of 10, a move of 6 across and 4
    // down is enough.
    if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance() && startActionDrag) {
        m_pressedBody = false;
        startActionDrag(this);
    }
}

// The callback is more than a question: it moves the dragged action to this row's place. The
// payload test therefore comes first, so that another kind of drag cannot shift the list.
void QuickAccessActionConfigurationRow::dragEnterEvent(QDragEnterEvent* event) {
    // Only reorders of this list: an action drag on its way to the card is refused here.
    if (QuickAccessActionDragPayload::isReorder(event->mimeData()) && reorderEntered && reorderEntered(this))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt sends moves and drops to a widget that accepted the enter, so the payload is not checked
// again here or in dropEvent.
void QuickAccessActionConfigurationRow::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Nothing is moved on the drop: the order was already changed while the pointer entered the rows.
void QuickAccessActionConfigurationRow::dropEvent(QDropEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (reorderDropped)
        reorderDropped();
}

// ---- View -----------------------------------------------------------------------------------

QuickAccessActionCustomizationView::QuickAccessActionCustomizationView(
    QuickAccessManager& manager, QuickAccessActionConfigurationStore& actions,
    QuickAccessSwipeActionStore& swipeActions, SettingsForm* form, QWidget* parent)
    : QObject(parent), m_manager(manager), m_actions(actions), m_swipes(swipeActions) {
    using namespace L10n::PreferencesQuickAccess;
    QWidget* previewBox = form->addSection(previewSection());
    auto* previewRow = new QWidget;
    auto* centred = new QHBoxLayout(previewRow);
    centred->setContentsMargins(0, 10, 0, 10);
    m_preview = new QuickAccessSettingsPreviewCard(manager.overlayScale(), actions, swipeActions);
    centred->addStretch(1);
    centred->addWidget(m_preview);
    centred->addStretch(1);
    SettingsForm::addRow(previewBox, previewRow);

    QWidget* listBox = form->addSection(quickActionsSection());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    auto* help = new QLabel(quickActionsDescription());
    help->setWordWrap(true);
    help->setFont(Typography::systemFont(10));
    help->setContentsMargins(10, 0, 10, 0);
    setSecondaryText(help);
    column->addWidget(help);
    auto* rows = new QWidget;
    m_list = new QVBoxLayout(rows);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    for (QuickAccessActionKind action : actions.actionOrder()) {
        auto* r = new QuickAccessActionConfigurationRow(action, rows);
        r->startReorder = [this](QuickAccessActionConfigurationRow* source) { startReorderDrag(source); };
        r->startActionDrag = [this](QuickAccessActionConfigurationRow* source) { startActionDrag(source); };
        r->reorderEntered = [this](QuickAccessActionConfigurationRow* target) {
            return reorderEntered(target->action());
        };
        r->reorderDropped = [this] {
            // Cleared once the drop has been answered, as the grip drag's own end does too.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_dragged.reset();
                    refresh();
                },
                Qt::QueuedConnection);
        };
        connect(r->enabledSwitch(), &QCheckBox::toggled, this,
                [this, action](bool on) { m_actions.setEnabled(action, on); });
        m_rows.insert(action, r);
        m_list->addWidget(r);
    }
    column->addWidget(rows);
    m_reset = new QPushButton(L10n::PreferencesQuickAccess::resetActions());
    connect(m_reset, &QPushButton::clicked, this, &QuickAccessActionCustomizationView::resetActions);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_reset);
    column->addLayout(buttons);
    SettingsForm::addRow(listBox, content);

    connect(&actions, &QuickAccessActionConfigurationStore::actionOrderChanged, this,
            &QuickAccessActionCustomizationView::refresh);
    connect(&actions, &QuickAccessActionConfigurationStore::enabledActionsChanged, this,
            &QuickAccessActionCustomizationView::refresh);
    connect(&actions, &QuickAccessActionConfigurationStore::slotAssignmentsChanged, this,
            &QuickAccessActionCustomizationView::refresh);
    connect(&manager, &QuickAccessManager::layoutSettingsChanged, this,
            [this] { m_preview->setScale(m_manager.overlayScale()); });
    // Gives the rows their first badges and switch states, which their constructor leaves blank.
    refresh();
}

// For the order A, B, C, D, dragging A onto C gives from 0 and target 2, so the answer is 3:
// before D, which makes B, C, A, D. Dragging D onto B gives from 3 and target 1, so the answer
// stays 1 and the order becomes A, D, B, C. Either way the dragged action ends at the target's
// index.
int QuickAccessActionCustomizationView::reorderDestination(int from, int targetIndex) {
    // The store's destination counts before the removal: moving down needs one more.
    return from < targetIndex ? targetIndex + 1 : targetIndex;
}

void QuickAccessActionCustomizationView::refresh() {
    // Rows move rather than being rebuilt: a drag's grip must outlive the moves it causes.
    const QList<QuickAccessActionKind>& order = m_actions.actionOrder();
    // Works from the top, so the places before position are already right. If A, B, C is shown and
    // the store says B, C, A, step 0 gives B, A, C, step 1 gives B, C, A, and step 2 moves
    // nothing.
    for (int position = 0; position < order.size(); ++position) {
        QuickAccessActionConfigurationRow* r = m_rows.value(order[position]);
        if (!r)
            continue;
        if (m_list->indexOf(r) != position) {
            m_list->removeWidget(r);
            m_list->insertWidget(position, r);
        }
        // The last row gets no divider, and an empty m_dragged equals no action, so without a
        // reorder no row is marked as dragged.
        r->present(m_actions.assignedSlot(order[position]), m_actions.isEnabled(order[position]),
                   position < order.size() - 1, m_dragged == order[position]);
    }
    m_preview->setReordering(m_dragged.has_value());
}

QList<QuickAccessActionKind> QuickAccessActionCustomizationView::shownOrder() const {
    QList<QuickAccessActionKind> order;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* r = qobject_cast<QuickAccessActionConfigurationRow*>(m_list->itemAt(i)->widget()))
            order << r->action();
    return order;
}

void QuickAccessActionCustomizationView::beginReorder(QuickAccessActionKind action) {
    m_dragged = action;
    refresh();
}

// Moves the dragged action while the drag is still under way, and answers whether the row may take
// the drop. False means no reorder is running here. The dragged action's own row is accepted,
// since after a move it can lie under the pointer and a drop there must still count. Dragging A
// over B and then C in A, B, C gives moveAction({0}, 2), order B, A, C, then moveAction({1}, 3),
// order B, C, A.
bool QuickAccessActionCustomizationView::reorderEntered(QuickAccessActionKind target) {
    if (!m_dragged)
        return false;
    if (*m_dragged == target)
        return true;
    const QList<QuickAccessActionKind>& order = m_actions.actionOrder();
    const int from = int(order.indexOf(*m_dragged));
    const int targetIndex = int(order.indexOf(target));
    if (from < 0 || targetIndex < 0 || from == targetIndex)
        return true;
    m_actions.moveAction({from}, reorderDestination(from, targetIndex));
    return true;
}

// Clears the marking and keeps the order: the moves are already in the store, so letting go
// outside the list does not undo them.
void QuickAccessActionCustomizationView::endReorder() {
    m_dragged.reset();
    refresh();
}

// Swipe actions live in a store of their own, so both directions are set here as well. The rows
// follow through the action store's signals.
void QuickAccessActionCustomizationView::resetActions() {
    m_actions.resetToDefaults();
    m_swipes.setAction(QuickAccessSwipeDirection::left, QuickAccessActionKind::dismiss);
    m_swipes.setAction(QuickAccessSwipeDirection::right, QuickAccessActionKind::dismiss);
}

void QuickAccessActionCustomizationView::startReorderDrag(QuickAccessActionConfigurationRow* row) {
    // exec() runs its own event loop, so another reorder may start before this one returns. If
    // drag 1 comes back when m_dragNumber is 2, it leaves the state to the newer drag.
    const quint64 number = ++m_dragNumber;
    // Must come before exec(), because rows refuse a reorder while m_dragged is empty.
    beginReorder(row->action());
    QPixmap clear(1, 1);
    clear.fill(Qt::transparent);
    QPointer<QuickAccessActionCustomizationView> self(this);
    auto* drag = new QDrag(row);
    drag->setMimeData(QuickAccessActionDragPayload::reorderItem(row->action()));
    drag->setPixmap(clear);
    // exec() returns when the drag ends, dropped or released anywhere: the drag state ends with it.
    drag->exec(Qt::MoveAction);
    // self is tested first: the view may have been destroyed during exec(), and m_dragNumber is
    // its member.
    if (self && m_dragNumber == number)
        endReorder();
}

void QuickAccessActionCustomizationView::startActionDrag(QuickAccessActionConfigurationRow* row) {
    // No row takes this drag, and the preview keeps taking drops.
    m_dragged.reset();
    refresh();
    auto* drag = new QDrag(row);
    drag->setMimeData(QuickAccessActionDragPayload::itemProvider(row->action(),
                                                                 QuickAccessActionDragPayload::ActionList{}));
    const QImage picture =
        QuickAccessActionDragPreview::image(row->action(), row->palette(), row->devicePixelRatioF());
    drag->setPixmap(QPixmap::fromImage(picture));
    // Image sizes count device pixels and the hot spot counts logical ones. A picture 240 pixels
    // wide at ratio 2 is 120 wide on screen, so the pointer holds it at x 60, its middle.
    drag->setHotSpot(QPoint(int(picture.width() / picture.devicePixelRatio() / 2),
                            int(picture.height() / picture.devicePixelRatio() / 2)));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
