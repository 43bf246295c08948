/*
 * Builds the card, paints it and turns events into requests to the host. The constructor wires
 * drag, swipe, shortcut and host signals to handlers that share a few state flags and the swipe
 * offset, from which cardOpacity and paintEvent derive the look. performAction checks that an
 * action is enabled before carrying it out or handing it to the host. The shadow is a sibling
 * widget rather than a child, so the move, resize, show, hide and parent-change handlers also look
 * after it.
 */
#include "QuickAccessCardView.h"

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
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Localization/Texts/QuickAccess.h"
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

// About 62 frames a second.
constexpr int frameIntervalMs = 16;
// Where the dim's overlay grows from.
constexpr double overlayRevealScale = 0.95;
// Stands in once the host is gone. Being a function-local static, it lets environment() return a
// reference that does not dangle.
const QuickAccessCardEnvironment& emptyEnvironment() {
    static const QuickAccessCardEnvironment empty;
    return empty;
}

} // namespace

QuickAccessCardView::QuickAccessCardView(const QuickAccessItem& item, QuickAccessCardHost& host,
                                         QWidget* parent)
    : QWidget(parent), m_item(item), m_host(&host),
      m_processingVeil(new QuickAccessProgressView(40, 3, this)),
      m_uploadVeil(new QuickAccessProgressView(40, 3, this)),
      m_pinBadge(new QuickAccessIconButton(QStringLiteral("pin.fill"),
                                           L10n::PreferencesQuickAccess::unpinAction(), this)),
      m_dragMonitor(new QuickAccessDragMonitorView(this)), m_frames(new QTimer(this)),
      m_uploadFailureShown(new QTimer(this)) {
    m_frames->setInterval(frameIntervalMs);
    connect(m_frames, &QTimer::timeout, this, &QuickAccessCardView::advanceFrame);
    m_uploadFailureShown->setSingleShot(true);
    m_uploadFailureShown->setInterval(uploadFailureDisplayMs);
    connect(m_uploadFailureShown, &QTimer::timeout, this, [this] {
        m_showUploadFailure = false;
        m_uploadVeil->setFailureReason({});
        refreshVeils();
        refreshOverlay();
    });
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The environment's reduceMotion is a callable that may be unset; motion then stays on.
    m_reduceMotion = environment().reduceMotion ? environment().reduceMotion() : false;
    m_processingVeil->hide();
    m_uploadVeil->hide();
    m_pinBadge->move(int(cornerPadding), int(cornerPadding));
    // The badge is a widget of its own and receives its own presses, so the filter is what lets a
    // press on it open the card's menu.
    m_pinBadge->installEventFilter(this);
    connect(m_pinBadge, &QAbstractButton::clicked, this, [this] {
        if (m_host)
            m_host->togglePin(m_item.id);
    });
    for (int i = 0; i < 2; ++i)
        m_centerButtons[i] = nullptr;
    // The overlay offers the upload only while one can run; readiness may change under the pointer.
    if (QuickAccessCloudUploading* cloud = environment().cloud)
        cloud->watchReadiness(this, [this] { refreshOverlay(); });

    m_dragMonitor->onDragStarted = [this] {
        m_isDragging = true;
        presentationChanged();
    };
    m_dragMonitor->onDragEnded = [this](bool success) {
        m_isDragging = false;
        presentationChanged();
        // A card dropped into another application leaves the stack; its file stays.
        if (success && m_host)
            m_host->dismissCard(m_item.id);
    };
    m_dragMonitor->onSwipeChanged = [this](double x) { onSwipeChanged(x); };
    m_dragMonitor->onSwipeEnded = [this](double t, double v) { onSwipeEnded(t, v); };

    // The signal reaches every card connected to the host, so each one acts only on its own item's
    // id, and not while that item is being processed or uploaded.
    connect(&host, &QuickAccessCardHost::cardShortcutTrigger, this,
            [this](const QuickAccessCardShortcutTrigger& trigger) {
                if (trigger.itemID == m_item.id && canPerformCardActions())
                    performAction(trigger.action);
            });
    // Once the item's window is no longer open, a card still displaced by a swipe goes back to its
    // place, unless a swipe is in progress or the card is leaving. The state is read from the
    // host's list because m_item may still hold the older copy.
    connect(&host, &QuickAccessCardHost::itemsChanged, this, [this] {
        if (!m_host)
            return;
        for (const QuickAccessItem& current : m_host->items())
            if (current.id == m_item.id && !current.isWindowOpen && m_swipeOffset != 0 && !m_isSwiping &&
                !m_isDismissing)
                snapBack();
    });
    setScale(host.overlayScale());
    refreshBridge();
    refreshVeils();
    refreshOverlay();
}

// The shadow belongs to the card's parent, so destroying the card alone would leave it behind. The
// guarded pointer is null if the parent has already deleted it, and deleting null does nothing.
QuickAccessCardView::~QuickAccessCardView() {
    // The stack clears the hover of an item that left it; a card may go while the stack itself
    // is being torn down, so it does not call back here.
    delete m_shadow.data();
}

const QuickAccessCardEnvironment& QuickAccessCardView::environment() const {
    return m_host ? m_host->cardEnvironment() : emptyEnvironment();
}

void QuickAccessCardView::setItem(const QuickAccessItem& item) {
    m_item = item;
    refreshBridge();
    refreshVeils();
    refreshOverlay();
    update();
}

void QuickAccessCardView::setScale(double scale) {
    // Rounded to the nearest pixel rather than cut: a scaled width of 224.6 becomes 225.
    setFixedSize(int(std::lround(QuickAccessLayout::scaledCardWidth(scale))),
                 int(std::lround(QuickAccessLayout::scaledCardHeight(scale))));
}

void QuickAccessCardView::setOpaqueChrome(bool opaque) {
    m_opaqueChrome = opaque;
    update();
}

// The veils keep their own copy of the setting, so it has to be passed on to both; the card's flag
// is read by cardOpacity, paintEvent and playSound.
void QuickAccessCardView::setReduceMotion(bool reduceMotion) {
    m_reduceMotion = reduceMotion;
    m_processingVeil->setReduceMotion(reduceMotion);
    m_uploadVeil->setReduceMotion(reduceMotion);
    applyButtonPresentation();
    presentationChanged();
}

// ---- Derived values -------------------------------------------------------------------------

bool QuickAccessCardView::isTempFile() const {
    return m_host && m_host->isTempFile(m_item.url);
}

// performAction does not ask this itself. The shortcut handler asks first, and another caller that
// must hold back during processing has to do the same.
bool QuickAccessCardView::canPerformCardActions() const {
    return m_item.processingState.kind == QuickAccessProcessingState::Kind::idle && !m_isCloudUploading;
}

// A slot alone is not enough: the action must also be switched on. Without an action store the
// answer is no.
bool QuickAccessCardView::isPinActionOnCard() const {
    const auto* actions = environment().actions;
    return actions && actions->assignedSlot(QuickAccessActionKind::pinToScreen) &&
           actions->isEnabled(QuickAccessActionKind::pinToScreen);
}

// Decides whether an action is offered, whereas isActionEnabled decides whether it may run. An
// item that is already uploaded can still be offered the upload action while isActionEnabled
// refuses it.
bool QuickAccessCardView::isActionAvailable(QuickAccessActionKind action, QuickAccessActionSurface) const {
    return action != QuickAccessActionKind::uploadToCloud || shouldShowCloudButton();
}

// The order of the tests matters: a drag wins over dismissal, and both win over reduced motion.
// Otherwise the card fades with the swipe distance in either direction, so an offset of 50 gives
// 0.75 and 200 or more gives 0.
double QuickAccessCardView::cardOpacity() const {
    if (m_isDragging)
        return 0.6;
    if (m_isDismissing)
        return 0;
    if (m_reduceMotion)
        return 1;
    return std::max(0.0, 1 - std::abs(m_swipeOffset) / 200);
}

bool QuickAccessCardView::isActionEnabled(QuickAccessActionKind action) const {
    switch (action) {
    case QuickAccessActionKind::uploadToCloud:
        // Refusing while an upload runs keeps performAction from starting a second one.
        return shouldShowCloudButton() && !alreadyUploadedToCloud() && !m_isCloudUploading;
    case QuickAccessActionKind::pinToScreen:
        return !m_item.isVideo();
    default:
        return true;
    }
}

QString QuickAccessCardView::actionIcon(QuickAccessActionKind action) const {
    switch (action) {
    case QuickAccessActionKind::saveOrOpen:
        return isTempFile() ? QStringLiteral("square.and.arrow.down") : QStringLiteral("folder");
    case QuickAccessActionKind::uploadToCloud:
        return alreadyUploadedToCloud() ? QStringLiteral("checkmark.icloud")
                                        : QStringLiteral("icloud.and.arrow.up");
    case QuickAccessActionKind::pinToScreen:
        return m_item.isPinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    default:
        return QuickAccessActionKinds::systemImage(action);
    }
}

QString QuickAccessCardView::actionTitle(QuickAccessActionKind action) const {
    switch (action) {
    case QuickAccessActionKind::copy:
        return L10n::Common::copy();
    case QuickAccessActionKind::saveOrOpen:
        return isTempFile() ? L10n::Common::save() : L10n::Common::open();
    case QuickAccessActionKind::dismiss:
        return L10n::Common::close();
    case QuickAccessActionKind::delete_:
        return isTempFile() ? L10n::Common::deleteAction() : L10n::Common::moveToTrash();
    case QuickAccessActionKind::edit:
        return m_item.isVideo() ? L10n::QuickAccess::editVideo() : L10n::AnnotateUI::modeAnnotate();
    case QuickAccessActionKind::uploadToCloud:
        // Asked before alreadyUploadedToCloud, so a stale upload is titled as a new upload
        // whatever that method answers.
        if (m_item.isCloudStale)
            return L10n::AnnotateUI::reuploadToCloud();
        return alreadyUploadedToCloud() ? L10n::AnnotateUI::uploadedToCloud()
                                        : L10n::AnnotateUI::uploadToCloud();
    case QuickAccessActionKind::pinToScreen:
        return m_item.isPinned ? L10n::PreferencesQuickAccess::unpinAction()
                               : L10n::PreferencesQuickAccess::pinToScreenAction();
    }
    return {};
}

// The key is added only if shortcuts are on as a whole, on for this action, and one is set that
// does not use the function modifier. Failing any of these leaves the plain title.
QString QuickAccessCardView::actionHelpText(QuickAccessActionKind action) const {
    QString title = actionTitle(action);
    const auto* shortcuts = environment().shortcuts;
    if (!shortcuts || !shortcuts->isEnabled() || !shortcuts->isEnabled(action))
        return title;
    const auto shortcut = shortcuts->shortcut(action);
    if (!shortcut || QuickAccessActionShortcutStore::containsFunctionModifier(*shortcut))
        return title;
    // Card keys act on our own windows, so they read in that domain (command is Ctrl).
    return title + QStringLiteral("  ") + shortcut->displayString(ModifierDomain::application);
}

// Reduced motion silences the card as well, and an unset callable means no sound.
void QuickAccessCardView::playSound(int sound) const {
    const auto& play = environment().playSound;
    if (play && !m_reduceMotion)
        play(static_cast<QuickAccessSound>(sound), m_reduceMotion);
}

void QuickAccessCardView::performAction(QuickAccessActionKind action) {
    if (!isActionEnabled(action) || !m_host)
        return;
    // A copy, so a host call that leads to setItem cannot change the id while it is in use.
    const QUuid id = m_item.id;
    switch (action) {
    case QuickAccessActionKind::copy:
        playSound(int(QuickAccessSound::copy));
        m_host->copyToClipboard(id);
        return;
    case QuickAccessActionKind::saveOrOpen:
        playSound(int(QuickAccessSound::saveOrOpen));
        if (isTempFile())
            m_host->saveItem(id);
        else
            m_host->openInFinder(id);
        return;
    case QuickAccessActionKind::dismiss:
        dismissItem();
        return;
    case QuickAccessActionKind::delete_:
        // Set before the host is called, so cardOpacity is already 0 when the deletion begins.
        m_isDismissing = true;
        presentationChanged();
        m_host->deleteItem(id);
        return;
    case QuickAccessActionKind::edit:
        // Shares the double click's path, so the editor opens deferred from here too.
        handleDoubleClick();
        return;
    case QuickAccessActionKind::uploadToCloud:
        uploadToCloud();
        return;
    case QuickAccessActionKind::pinToScreen:
        if (!m_item.isVideo())
            m_host->togglePin(id);
        return;
    }
}

void QuickAccessCardView::dismissItem() {
    m_isDismissing = true; // fully transparent in the frame the removal starts
    presentationChanged();
    playSound(int(QuickAccessSound::dismiss));
    m_host->removeItem(m_item.id);
}

void QuickAccessCardView::handleDoubleClick() {
    // The editor opens after the current event has been handled, with the item as it is now.
    QPointer<QuickAccessCardHost> host = m_host;
    const QuickAccessItem item = m_item;
    // With the host as context, Qt drops the call if the host is destroyed first. The lambda holds
    // its own copy of the item and does not capture the card, which may therefore be gone by then.
    QTimer::singleShot(0, host, [host, item] {
        if (!host)
            return;
        if (item.isVideo())
            host->openVideoEditor(item);
        else
            host->openAnnotation(item);
    });
}

// ---- Upload ---------------------------------------------------------------------------------

void QuickAccessCardView::refreshBridge() {
    // Its file, for assistive tools (the history's cards carry the file as their name).
    setAccessibleDescription(m_item.url.fileName());
    QuickAccessDragMonitorView& bridge = *m_dragMonitor;
    bridge.fileURL = m_item.url;
    bridge.thumbnail = m_item.thumbnail;
    // The file and thumbnail come from the item and are updated regardless. The settings below
    // come from the host, so without one the bridge keeps its previous values.
    if (!m_host)
        return;
    bridge.dismissDirection = QuickAccessPositions::isLeftSide(m_host->position()) ? -1 : 1;
    bridge.dragDropEnabled = m_host->dragDropEnabled();
    bridge.twoFingerSwipeToDismissEnabled = m_host->twoFingerSwipeToDismissEnabled();
    bridge.swipeSensitivity = m_host->swipeSensitivity();
    if (const auto* mode = environment().swipeMode)
        bridge.swipeMode = mode->mode();
    bridge.dragOnly = false;
    bridge.reservedScrollAxis.reset();
}

void QuickAccessCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double opacity = cardOpacity();
    if (opacity <= 0)
        return;
    p.setOpacity(opacity);
    // The card slides by the offset and tilts about its shifted centre: an offset of 100 turns it
    // by 3 degrees. Under reduced motion the offset may change, but the card is painted in place.
    if (!m_reduceMotion && m_swipeOffset != 0) {
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre + QPointF(m_swipeOffset, 0));
        p.rotate(m_swipeOffset * 0.03);
        p.translate(-centre);
    }
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);

    p.fillPath(shape, m_opaqueChrome ? QColor(28, 28, 30) : QColor::fromRgbF(0, 0, 0, 0.1f));
    // Everything up to the matching restore is cut to the rounded outline.
    p.save();
    p.setClipPath(shape);
    // The thumbnail fills the card, cropped to its aspect, softened while hovered.
    if (!m_item.thumbnail.isNull()) {
        const QSizeF image = m_item.thumbnail.deviceIndependentSize();
        // The larger ratio makes the image cover the card. A 400 by 200 image on a 200 by 120 card
        // has ratios 0.5 and 0.6; at 0.6 it is drawn 240 by 120 and loses 20 on the left and
        // right.
        const double scale = std::max(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF drawn = image * scale;
        const QRectF target(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        const double blur = m_hoverLook.value();
        // The sharp image keeps its full strength beneath while the blurred one comes in above it;
        // fading both would let the background show through halfway. At 1 the blurred image
        // replaces it.
        if (blur < 1)
            p.drawImage(target, m_item.thumbnail);
        if (blur > 0) {
            // setOpacity replaces the painter's value instead of multiplying it, so the card's own
            // opacity has to be included: 0.5 with a blur of 0.4 gives 0.2.
            p.setOpacity(opacity * blur);
            p.drawImage(target, blurredThumbnail());
            p.setOpacity(opacity);
        }
    }
    if (const auto duration = m_item.formattedDuration()) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        // Only the size is used below, as the rectangle's origin is relative to the text baseline.
        // A text 30 wide gives a badge 42 wide.
        const QRectF text = p.fontMetrics().boundingRect(*duration).adjusted(-6, -2, 6, 2);
        const QRectF badge(bounds.right() - 6 - text.width(), bounds.bottom() - 6 - text.height(),
                           text.width(), text.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.7f));
        p.drawRoundedRect(badge, 4, 4);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, *duration);
    }
    if (const double dim = m_overlayLook.value(); dim > 0) {
        // At a dim of 0.5 the overlay is drawn at scale 0.975 with a black of alpha 0.2. Under
        // reduced motion it has its full size from the start and only fades.
        const double scale = m_reduceMotion ? 1.0 : overlayRevealScale + (1 - overlayRevealScale) * dim;
        QPainterPath overlay;
        const QRectF scaled(bounds.center() - QPointF(bounds.width(), bounds.height()) * scale / 2,
                            bounds.size() * scale);
        overlay.addRoundedRect(scaled, cornerRadius * scale, cornerRadius * scale);
        p.fillPath(overlay, QColor::fromRgbF(0, 0, 0, 0.4 * dim));
    }
    // The clip has to go before the rim is stroked: half of the stroke lies outside the path, and
    // the clip would shave it off at the rounded corners.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(shape);
}

// ---- Events ---------------------------------------------------------------------------------

void QuickAccessCardView::setHovering(bool hovering) {
    // Repeated calls with the same state end here, so the signal is emitted once for each change
    // and a pause is not requested twice in a row.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hoverLook.set(hovering);
    startFrames();
    refreshOverlay();
    update();
    Q_EMIT hoverChanged(hovering);
    if (!m_host)
        return;
    const QUuid id = m_item.id;
    m_host->setHoveredItem(id, hovering);
    // The guarded pointer is tested again because the call just made may have led to the host's
    // destruction.
    if (m_host && m_host->pauseCountdownOnHover()) {
        if (hovering)
            m_host->pauseCountdown(id);
        else
            m_host->resumeCountdown(id);
    }
}

void QuickAccessCardView::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void QuickAccessCardView::leaveEvent(QEvent*) {
    setHovering(false);
}

void QuickAccessCardView::mousePressEvent(QMouseEvent* event) {
    // A press that opened the menu is consumed here and does not reach the base handler.
    if (openMenuOnControlClick(*event)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Returning true keeps the press from the watched badge, so opening the menu does not also unpin
// the item. The type is tested before the cast, which is valid only for mouse events.
bool QuickAccessCardView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        openMenuOnControlClick(*static_cast<QMouseEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void QuickAccessCardView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        handleDoubleClick();
}

// The shadow needs the card's parent, which may not exist at construction, so it is made by the
// first move, resize, show or parent change that finds one. Later calls do nothing while it
// exists.
void QuickAccessCardView::ensureShadow() {
    if (m_shadow || !parentWidget())
        return;
    m_shadow = new QuickAccessCardShadowView(cornerRadius, parentWidget());
    presentationChanged();
    // Stacking works between siblings only, which is why the shadow was given the card's parent.
    m_shadow->stackUnder(this);
    // A child added to a parent that is already visible stays hidden until it is shown, so the
    // shadow takes over the card's current visibility.
    m_shadow->setVisible(isVisible());
}

bool QuickAccessCardView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // The old shadow sits under the former parent. Deleting it clears the guarded pointer,
        // which lets ensureShadow make one under the new parent, or none if the card no longer has
        // a parent.
        delete m_shadow.data();
        ensureShadow();
    }
    return QWidget::event(event);
}

void QuickAccessCardView::moveEvent(QMoveEvent* event) {
    ensureShadow();
    presentationChanged();
    QWidget::moveEvent(event);
}

void QuickAccessCardView::resizeEvent(QResizeEvent* event) {
    ensureShadow();
    presentationChanged();
    refreshVeils();
    refreshOverlay();
    QWidget::resizeEvent(event);
}

void QuickAccessCardView::showEvent(QShowEvent* event) {
    // A card coming into view starts at rest.
    m_isDismissing = false;
    // cardOpacity and paintEvent read this state, so a card that was swiped or dismissed before
    // being hidden would otherwise come back displaced or invisible.
    m_swipeOffset = 0;
    m_isSwiping = false;
    m_isDragging = false;
    m_offsetAnimation.reset();
    ensureShadow();
    presentationChanged();
    // Still null for a card without a parent.
    if (m_shadow) {
        // Repeated on each show, as the order of the siblings may have changed since the shadow
        // was made.
        m_shadow->stackUnder(this);
        m_shadow->show();
    }
    QWidget::showEvent(event);
}

void QuickAccessCardView::hideEvent(QHideEvent* event) {
    m_isDragging = false;
    // Going through setHovering rather than clearing the flag also tells the host, which resumes a
    // countdown paused by the hover.
    if (m_hovering)
        setHovering(false);
    if (m_shadow)
        m_shadow->hide();
    QWidget::hideEvent(event);
}

QuickAccessCardShadowView* QuickAccessCardView::shadow() const {
    return m_shadow;
}

double QuickAccessCardView::elapsedSeconds(const QElapsedTimer& clock) {
    return clock.isValid() ? clock.nsecsElapsed() / 1e9 : 1e9;
}
