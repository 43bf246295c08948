/*
 * Decides when the card's action buttons show, builds and places them, and stages their reveal.
 * refreshOverlay() is the centre: it compares the wanted visibility with the current one, starts
 * the fade and frames on a change, then discards the buttons and builds them anew from the
 * configuration. The reveal clock is kept apart from the buttons, so applyButtonPresentation() can
 * compute their scale and opacity both right after a rebuild and on each later frame. The veils
 * are refreshed separately, from the processing and upload state.
 */
#include "QuickAccessCardView.h"

// The hover overlay: its action buttons, their reveal, and the processing and upload veils.

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "QuickAccessCardShadowView.h"
#include "QuickAccessDragMonitorView.h"
#include "QuickAccessIconButton.h"
#include "QuickAccessImageBlur.h"
#include "QuickAccessProgressView.h"
#include "QuickAccessTextButton.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Models/QuickAccessCloudUploading.h"
#include "Shared/Models/SpringMotion.h"

#include <QContextMenuEvent>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

namespace {

// The gap between the two centre rows, and the height that an empty centre slot takes up.
constexpr double overlayRowSpacing = 8;
constexpr double placeholderRowHeight = 28;
// Where the revealed buttons grow from.
constexpr double textButtonRevealScale = 0.6;
// At half progress a corner button shows at 0.5 + 0.5 * 0.5 = 0.75 of its size, a text button at
// 0.6 + 0.4 * 0.5 = 0.8.
constexpr double cornerButtonRevealScale = 0.5;
// The place of each corner in the fixed slot order: its delay does not close up.
constexpr int cornerRevealIndex(QuickAccessActionSlot slot) {
    // Indexes 0 and 1 belong to the two centre buttons, so the corners start at 2. The highest
    // value here also sets how long advanceFrame() keeps the frames going.
    switch (slot) {
    case QuickAccessActionSlot::topTrailing:
        return 2;
    case QuickAccessActionSlot::topLeading:
        return 3;
    case QuickAccessActionSlot::bottomLeading:
        return 4;
    default:
        return 5;
    }
}

} // namespace

// Gives the slot's action only if it is configured, enabled in the configuration and available on
// the overlay; otherwise the slot counts as empty. This is apart from isActionEnabled(), which
// decides whether a button that is shown can be clicked.
std::optional<QuickAccessActionKind> QuickAccessCardView::overlayAction(QuickAccessActionSlot slot) const {
    const auto* actions = environment().actions;
    if (!actions)
        return std::nullopt;
    const auto action = actions->action(slot);
    if (!action || !actions->isEnabled(*action) ||
        !isActionAvailable(*action, QuickAccessActionSurface::overlay))
        return std::nullopt;
    return action;
}

bool QuickAccessCardView::isHoverOverlayShown() const {
    // The buttons would cover a failed upload's reason while it shows.
    if (!m_hovering || m_isSwiping || m_showUploadFailure || !canPerformCardActions())
        return false;
    // One filled slot is enough; with all slots empty the overlay stays away even while the
    // pointer is over the card.
    for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all)
        if (overlayAction(slot))
            return true;
    return false;
}

// ---- Actions --------------------------------------------------------------------------------

void QuickAccessCardView::applyButtonPresentation() {
    using namespace QuickAccessAnimations;
    const double t = elapsedSeconds(m_revealClock);
    auto present = [&](auto* button, int index, double fromScale) {
        // Negative until the button's turn comes: button 3 has its zero point three staggers after
        // the clock started.
        const double since = t - index * buttonRevealStagger;
        // At rest the button is exactly in place, not a hair short of it.
        const double p = SpringMotion::settled(since, buttonRevealResponse, buttonRevealDamping)
                             ? 1.0
                             : SpringMotion::position(since, buttonRevealResponse, buttonRevealDamping);
        // The spring can pass 1, which is no valid opacity, so it is clamped before a disabled
        // button is dimmed to 0.6 of it.
        const double opacity = std::clamp(p, 0.0, 1.0) * (button->isEnabled() ? 1.0 : 0.6);
        // The overshoot of the spring would be cut at the button's edges; it rests at full size.
        const double scale = m_reduceMotion ? 1.0 : std::min(1.0, fromScale + (1 - fromScale) * p);
        // Reduced motion drops the growth but keeps the staggered fade.
        button->setPresentation(opacity, std::max(scale, 0.0));
    };
    for (int i = 0; i < 2; ++i)
        if (auto* button = m_centerButtons[i])
            present(button, i, textButtonRevealScale);
    for (auto it = m_cornerButtons.cbegin(); it != m_cornerButtons.cend(); ++it)
        present(it.value(), cornerRevealIndex(it.key()), cornerButtonRevealScale);
}

void QuickAccessCardView::presentationChanged() {
    // The shadow moves and fades with the card.
    if (m_shadow) {
        // The widget's own geometry is not changed by a swipe. Only the shadow receives a
        // translated rectangle here, and the card is asked to repaint.
        const int offset = m_reduceMotion ? 0 : int(std::lround(m_swipeOffset));
        m_shadow->follow(geometry().translated(offset, 0));
        m_shadow->setPaintOpacity(cardOpacity());
    }
    update();
}

// ---- Layers ---------------------------------------------------------------------------------

QList<QuickAccessTextButton*> QuickAccessCardView::centerButtons() const {
    QList<QuickAccessTextButton*> buttons;
    for (auto* b : m_centerButtons)
        if (b)
            buttons << b;
    return buttons;
}

void QuickAccessCardView::refreshVeils() {
    // The two veils are independent and may both be needed, so each is shown or hidden on its own
    // state.
    if (m_item.processingState.kind != QuickAccessProcessingState::Kind::idle) {
        m_processingVeil->setState(m_item.processingState);
        m_processingVeil->setGeometry(rect());
        m_processingVeil->show();
    } else {
        m_processingVeil->hide();
    }
    if (m_isCloudUploading || m_showUploadFailure) {
        // A failure takes precedence over progress while both flags are considered.
        m_uploadVeil->setState(m_showUploadFailure
                                   ? QuickAccessProcessingState{QuickAccessProcessingState::Kind::failed, {}}
                                   : QuickAccessProcessingState::processing(m_cloudUploadProgress));
        m_uploadVeil->setGeometry(rect());
        m_uploadVeil->show();
        m_uploadVeil->raise(); // above the processing veil
    } else {
        m_uploadVeil->hide();
    }
}

void QuickAccessCardView::refreshOverlay() {
    const bool shown = isHoverOverlayShown();
    if (shown != m_overlayShown) {
        m_overlayShown = shown;
        // Fade and reveal start only when the visibility flips. A refresh while the overlay stays
        // shown leaves the clocks alone, so rebuilt buttons pick up the reveal where it was
        // instead of replaying it.
        m_overlayLook.set(shown);
        if (shown)
            m_revealClock.start();
        startFrames();
    }
    // The buttons are rebuilt on every refresh, so pointers to them must not be kept across a
    // call.
    for (auto*& button : m_centerButtons) {
        delete button;
        button = nullptr;
    }
    qDeleteAll(m_cornerButtons);
    m_cornerButtons.clear();
    // Placed ahead of the early return because the badge also shows without the overlay, unless
    // the card already carries a pin action.
    m_pinBadge->setVisible(m_item.isPinned && !isPinActionOnCard());
    if (!shown)
        return;
    // The centre column: two rows 8 apart, an empty slot keeping its row.
    QList<QSize> rows;
    const std::array centre{QuickAccessActionSlot::centerTop, QuickAccessActionSlot::centerBottom};
    for (int i = 0; i < 2; ++i) {
        if (const auto action = overlayAction(centre[i])) {
            auto* button = new QuickAccessTextButton(actionTitle(*action), this);
            button->setToolTip(actionHelpText(*action));
            button->setAccessibleName(actionTitle(*action));
            const bool enabled = isActionEnabled(*action);
            button->setEnabled(enabled);
            // The action is copied into the closure, as the optional it comes from ends with this
            // block.
            connect(button, &QAbstractButton::clicked, this, [this, a = *action] { performAction(a); });
            button->installEventFilter(this);
            m_centerButtons[i] = button;
            rows << button->sizeHint();
        } else {
            rows << QSize(0, int(placeholderRowHeight));
        }
    }
    // Two empty rows make 28 + 8 + 28 = 64. In a card 100 high the first would start at (100 - 64)
    // / 2 = 18 and the second at 18 + 28 + 8 = 54.
    const double columnHeight = rows[0].height() + overlayRowSpacing + rows[1].height();
    double y = (height() - columnHeight) / 2;
    for (int i = 0; i < 2; ++i) {
        if (auto* button = m_centerButtons[i]) {
            button->setGeometry(QRect(
                QPoint(int(std::lround((width() - rows[i].width()) / 2.0)), int(std::lround(y))), rows[i]));
            button->show();
        }
        // Advances past an empty row as well, so a lone bottom button does not move up.
        y += rows[i].height() + overlayRowSpacing;
    }
    const int side = QuickAccessIconButton::side, pad = int(cornerPadding);
    const QHash<QuickAccessActionSlot, QPoint> corners{
        {QuickAccessActionSlot::topTrailing, QPoint(width() - pad - side, pad)},
        {QuickAccessActionSlot::topLeading, QPoint(pad, pad)},
        {QuickAccessActionSlot::bottomLeading, QPoint(pad, height() - pad - side)},
        {QuickAccessActionSlot::bottomTrailing, QPoint(width() - pad - side, height() - pad - side)}};
    for (auto it = corners.cbegin(); it != corners.cend(); ++it) {
        const auto action = overlayAction(it.key());
        if (!action)
            continue;
        auto* button = new QuickAccessIconButton(actionIcon(*action), actionHelpText(*action), this);
        // Named by the action for screen readers: the button shows a symbol only.
        button->setAccessibleName(actionTitle(*action));
        button->setEnabled(isActionEnabled(*action));
        button->move(it.value());
        connect(button, &QAbstractButton::clicked, this, [this, a = *action] { performAction(a); });
        button->installEventFilter(this);
        button->show();
        m_cornerButtons.insert(it.key(), button);
    }
    // Gives the new buttons their current stage at once; without it they would wait for the next
    // frame, and none may be running.
    applyButtonPresentation();
}

const QImage& QuickAccessCardView::blurredThumbnail() {
    // The blur is kept until the thumbnail's version or the card's size changes. The returned
    // reference is to the member, so a later call may replace the image behind it.
    if (m_blurredVersion != m_item.thumbnailVersion || m_blurredSize != size() || m_blurred.isNull()) {
        m_blurredVersion = m_item.thumbnailVersion;
        m_blurredSize = size();
        m_blurred = QuickAccessImageBlur::blurred(m_item.thumbnail, 2);
    }
    return m_blurred;
}
