#include "QuickAccessCardView.h"

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessCloudUploading.h"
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

constexpr double overlayRowSpacing = 8;
constexpr double placeholderRowHeight = 28;
constexpr double cornerPadding = 6;
constexpr double swipeFlyOffExtra = 200;
constexpr int frameIntervalMs = 16;
// Where the revealed buttons grow from, and the dim's overlay.
constexpr double textButtonRevealScale = 0.6;
constexpr double cornerButtonRevealScale = 0.5;
constexpr double overlayRevealScale = 0.95;
// The place of each corner in the fixed slot order: its delay does not close up.
constexpr int cornerRevealIndex(QuickAccessActionSlot slot) {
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

double seconds(const QElapsedTimer& clock) {
    return clock.isValid() ? clock.nsecsElapsed() / 1e9 : 1e9;
}

const QuickAccessCardEnvironment& emptyEnvironment() {
    static const QuickAccessCardEnvironment empty;
    return empty;
}

QString bool01(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

LogContext fileContext(const QUrl& url, LogContext extra = {}) {
    extra.insert(QStringLiteral("fileName"), url.fileName());
    return extra;
}

// Waits on the event loop without holding the caller's stack.
QCoro::Task<void> sleepFor(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}

} // namespace

QuickAccessCardView::QuickAccessCardView(const QuickAccessItem& item, QuickAccessCardHost& host,
                                         QWidget* parent)
    : QWidget(parent), m_item(item), m_host(&host),
      m_processingVeil(new QuickAccessProgressView(40, 3, this)),
      m_uploadVeil(new QuickAccessProgressView(40, 3, this)),
      m_pinBadge(new QuickAccessIconButton(QStringLiteral("pin.fill"),
                                           L10n::PreferencesQuickAccess::unpinAction(), this)),
      m_dragMonitor(new QuickAccessDragMonitorView(this)), m_frames(new QTimer(this)) {
    m_frames->setInterval(frameIntervalMs);
    connect(m_frames, &QTimer::timeout, this, &QuickAccessCardView::advanceFrame);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_reduceMotion = environment().reduceMotion ? environment().reduceMotion() : false;
    m_processingVeil->hide();
    m_uploadVeil->hide();
    m_pinBadge->move(int(cornerPadding), int(cornerPadding));
    m_pinBadge->installEventFilter(this);
    connect(m_pinBadge, &QAbstractButton::clicked, this, [this] {
        if (m_host)
            m_host->togglePin(m_item.id);
    });
    for (int i = 0; i < 2; ++i)
        m_centerButtons[i] = nullptr;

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

    connect(&host, &QuickAccessCardHost::cardShortcutTrigger, this,
            [this](const QuickAccessCardShortcutTrigger& trigger) {
                if (trigger.itemID == m_item.id && canPerformCardActions())
                    performAction(trigger.action);
            });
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
    setFixedSize(int(std::lround(QuickAccessLayout::scaledCardWidth(scale))),
                 int(std::lround(QuickAccessLayout::scaledCardHeight(scale))));
}

void QuickAccessCardView::setOpaqueChrome(bool opaque) {
    m_opaqueChrome = opaque;
    update();
}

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

bool QuickAccessCardView::alreadyUploadedToCloud() const {
    return m_item.cloudURL.has_value() && !m_item.isCloudStale;
}

bool QuickAccessCardView::shouldShowCloudButton() const {
    const auto* cloud = environment().cloud;
    return cloud && cloud->isConfigured();
}

bool QuickAccessCardView::canPerformCardActions() const {
    return m_item.processingState.kind == QuickAccessProcessingState::Kind::idle && !m_isCloudUploading;
}

bool QuickAccessCardView::isPinActionOnCard() const {
    const auto* actions = environment().actions;
    return actions && actions->assignedSlot(QuickAccessActionKind::pinToScreen) &&
           actions->isEnabled(QuickAccessActionKind::pinToScreen);
}

bool QuickAccessCardView::isActionAvailable(QuickAccessActionKind action, QuickAccessActionSurface) const {
    return action != QuickAccessActionKind::uploadToCloud || shouldShowCloudButton();
}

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

double QuickAccessCardView::cardOpacity() const {
    if (m_isDragging)
        return 0.6;
    if (m_isDismissing)
        return 0;
    if (m_reduceMotion)
        return 1;
    return std::max(0.0, 1 - std::abs(m_swipeOffset) / 200);
}

bool QuickAccessCardView::isHoverOverlayShown() const {
    if (!m_hovering || m_isSwiping || !canPerformCardActions())
        return false;
    for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all)
        if (overlayAction(slot))
            return true;
    return false;
}

// ---- Actions --------------------------------------------------------------------------------

bool QuickAccessCardView::isActionEnabled(QuickAccessActionKind action) const {
    switch (action) {
    case QuickAccessActionKind::uploadToCloud:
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

QString QuickAccessCardView::actionHelpText(QuickAccessActionKind action) const {
    const QString title = actionTitle(action);
    const auto* shortcuts = environment().shortcuts;
    if (!shortcuts || !shortcuts->isEnabled() || !shortcuts->isEnabled(action))
        return title;
    const auto shortcut = shortcuts->shortcut(action);
    if (!shortcut || QuickAccessActionShortcutStore::containsFunctionModifier(*shortcut))
        return title;
    // Card keys act on our own windows, so they read in that domain (command is Ctrl).
    return title + QStringLiteral("  ") + shortcut->displayString(ModifierDomain::application);
}

void QuickAccessCardView::playSound(int sound) const {
    const auto& play = environment().playSound;
    if (play && !m_reduceMotion)
        play(static_cast<QuickAccessSound>(sound), m_reduceMotion);
}

void QuickAccessCardView::performAction(QuickAccessActionKind action) {
    if (!isActionEnabled(action) || !m_host)
        return;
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
        m_isDismissing = true;
        presentationChanged();
        m_host->deleteItem(id);
        return;
    case QuickAccessActionKind::edit:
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

QCoro::Task<void> QuickAccessCardView::uploadToCloud() {
    if (m_isCloudUploading || alreadyUploadedToCloud()) {
        logDebug(
            DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload skipped"),
            fileContext(m_item.url, {{QStringLiteral("isUploading"), bool01(m_isCloudUploading)},
                                     {QStringLiteral("alreadyUploaded"), bool01(alreadyUploadedToCloud())}}));
        co_return;
    }
    QuickAccessCloudUploading* cloud = environment().cloud;
    QPointer<QuickAccessCardHost> host = m_host;
    if (!host)
        co_return;
    QPointer<QuickAccessCardView> self(this);
    const QuickAccessItem item = m_item;
    const std::optional<QString> oldKey = item.cloudKey;
    m_isCloudUploading = true;
    m_showUploadFailure = false;
    m_cloudUploadProgress = 0;
    refreshVeils();
    refreshOverlay();
    host->pauseCountdownForActivity(item.id);
    QElapsedTimer started;
    started.start();
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload started"),
            fileContext(item.url, {{QStringLiteral("hasOldCloudKey"), bool01(oldKey.has_value())}}));
    // The ring does not follow the bytes: it rises to 80 % and waits there.
    m_cloudUploadProgress = 0.8;
    refreshVeils();

    std::expected<QuickAccessCloudUploadResult, QString> result =
        std::unexpected(QStringLiteral("Cloud storage is not configured"));
    if (cloud) {
        auto uploading = cloud->upload(item.url);
        result = co_await uploading;
    }
    if (!result) {
        logErrorMessage(
            DiagnosticLogCategory::cloud,
            QStringLiteral("Quick access cloud upload failed: %1").arg(redactUrlQueries(result.error())),
            fileContext(item.url));
        if (self) {
            m_isCloudUploading = false;
            m_cloudUploadProgress = 0;
            // The failure shows on the card for a moment, then the card is as it was.
            m_showUploadFailure = true;
            refreshVeils();
            refreshOverlay();
            Q_EMIT uploadFinished(false);
            QTimer::singleShot(uploadFailureDisplayMs, this, [this] {
                m_showUploadFailure = false;
                refreshVeils();
                refreshOverlay();
            });
        }
        if (host)
            host->resumeCountdownForActivity(item.id);
        co_return;
    }
    if (oldKey && cloud) {
        // The old object goes in the background; the new link does not wait for it.
        [](QuickAccessCloudUploading* cloud, QString key) -> QCoro::Task<void> {
            auto deleting = cloud->deleteByKey(key);
            const auto deleted = co_await deleting;
            if (!deleted)
                logErrorMessage(DiagnosticLogCategory::cloud,
                                QStringLiteral("Quick access old cloud object cleanup failed: %1")
                                    .arg(redactUrlQueries(deleted.error())));
        }(cloud, *oldKey);
    }
    if (host) {
        host->setCloudURL(item.id, result->publicURL, result->key);
        host->copyText(result->publicURL.toString(QUrl::FullyEncoded));
    }
    if (self) {
        m_cloudUploadProgress = 1;
        refreshVeils();
    }
    const qint64 elapsed = started.elapsed();
    if (elapsed < 600) {
        auto waiting = sleepFor(int(600 - elapsed));
        co_await waiting;
    }
    if (self) {
        m_isCloudUploading = false;
        refreshVeils();
        refreshOverlay();
        playSound(int(QuickAccessSound::copy));
        Q_EMIT uploadFinished(true);
    }
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload completed"),
            fileContext(item.url));
    if (host)
        host->resumeCountdownForActivity(item.id);
}

// ---- Context menu ---------------------------------------------------------------------------

QList<QuickAccessContextMenuEntry> QuickAccessCardView::quickAccessContextMenuEntries() const {
    QList<QuickAccessContextMenuEntry> entries;
    const auto* actions = environment().actions;
    if (!canPerformCardActions() || !actions)
        return entries;
    bool separated = false;
    QPointer<QuickAccessCardView> self(const_cast<QuickAccessCardView*>(this));
    for (QuickAccessActionKind action : actions->orderedActions(false)) {
        if (!isActionAvailable(action, QuickAccessActionSurface::contextMenu))
            continue;
        if (QuickAccessActionKinds::isContextMenuDestructiveGroup(action) && !separated) {
            separated = true;
            if (!entries.isEmpty())
                entries << QuickAccessContextMenuEntry::separator();
        }
        entries << QuickAccessContextMenuEntry{QuickAccessContextMenuEntry::Kind::action, actionTitle(action),
                                               actionIcon(action), isActionEnabled(action), [self, action] {
                                                   if (self)
                                                       self->performAction(action);
                                               }};
    }
    return entries;
}

QMenu* QuickAccessCardView::showContextMenu(QPointF globalPointer) {
    return QuickAccessContextMenuPresenter::showMenu(quickAccessContextMenuEntries(), globalPointer, this);
}

// ---- Gestures -------------------------------------------------------------------------------

void QuickAccessCardView::refreshBridge() {
    QuickAccessDragMonitorView& bridge = *m_dragMonitor;
    bridge.fileURL = m_item.url;
    bridge.thumbnail = m_item.thumbnail;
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

void QuickAccessCardView::onSwipeChanged(double x) {
    if (m_reduceMotion)
        return;
    const auto* swipes = environment().swipeActions;
    const bool noAction = !swipes || (x > 0 && !swipes->action(QuickAccessSwipeDirection::right)) ||
                          (x < 0 && !swipes->action(QuickAccessSwipeDirection::left)) || x == 0;
    m_offsetAnimation.reset(); // the card follows the pointer or fingers directly
    m_swipeOffset = noAction ? 0 : x;
    m_isSwiping = !noAction;
    refreshOverlay();
    presentationChanged();
}

void QuickAccessCardView::onSwipeEnded(double t, double v) {
    m_isSwiping = false;
    const auto* swipes = environment().swipeActions;
    const bool noAction = !swipes || (t > 0 && !swipes->action(QuickAccessSwipeDirection::right)) ||
                          (t < 0 && !swipes->action(QuickAccessSwipeDirection::left));
    if (noAction)
        handleSwipeEnded(0, 0);
    else
        handleSwipeEnded(t, v);
}

void QuickAccessCardView::handleSwipeEnded(double translation, double velocity) {
    if (std::abs(translation) <= QuickAccessCardDragPolicy::dismissDistanceThreshold &&
        std::abs(velocity) <= QuickAccessCardDragPolicy::dismissVelocityThreshold) {
        snapBack();
        return;
    }
    const auto direction =
        translation > 0 ? QuickAccessSwipeDirection::right : QuickAccessSwipeDirection::left;
    const auto* swipes = environment().swipeActions;
    const auto action = swipes ? swipes->action(direction) : std::nullopt;
    if (!action || !isActionEnabled(*action)) {
        snapBack();
        return;
    }
    const bool removes =
        *action == QuickAccessActionKind::dismiss || *action == QuickAccessActionKind::delete_;
    const bool hides =
        m_host && m_host->hideCardWhenWindowOpen() &&
        (*action == QuickAccessActionKind::pinToScreen || *action == QuickAccessActionKind::edit);
    if (removes || hides) {
        if (removes)
            m_isDismissing = true;
        flyOff(translation > 0 ? 1 : -1);
    } else {
        snapBack();
    }
    performAction(*action);
}

void QuickAccessCardView::snapBack() {
    animateOffset(0, true);
    refreshOverlay();
}

void QuickAccessCardView::flyOff(double towards) {
    const double distance =
        (m_host ? m_host->overlayScale() : 1.0) * QuickAccessLayout::cardWidth + swipeFlyOffExtra;
    animateOffset(towards > 0 ? distance : -distance, false);
}

void QuickAccessCardView::animateOffset(double to, bool spring) {
    if (m_reduceMotion || to == m_swipeOffset) {
        m_offsetAnimation.reset();
        m_swipeOffset = to;
        presentationChanged();
        return;
    }
    m_offsetAnimation = OffsetAnimation{m_swipeOffset, to, spring, {}};
    m_offsetAnimation->clock.start();
    startFrames();
}

// ---- Animation ------------------------------------------------------------------------------

double QuickAccessCardView::Fade::value() const {
    const double target = on ? 1 : 0;
    if (!clock.isValid())
        return target;
    return from + (target - from) * QuickAccessAnimations::easeOut(
                                        seconds(clock), QuickAccessAnimations::hoverOverlayDuration);
}

bool QuickAccessCardView::Fade::running() const {
    return clock.isValid() && seconds(clock) < QuickAccessAnimations::hoverOverlayDuration;
}

void QuickAccessCardView::Fade::set(bool value) {
    if (value == on)
        return;
    from = this->value();
    on = value;
    clock.start();
}

bool QuickAccessCardView::isAnimating() const {
    return m_frames->isActive();
}

void QuickAccessCardView::startFrames() {
    if (!m_frames->isActive())
        m_frames->start();
}

void QuickAccessCardView::advanceFrame() {
    using namespace QuickAccessAnimations;
    bool running = m_hoverLook.running() || m_overlayLook.running();
    if (m_offsetAnimation) {
        const double t = seconds(m_offsetAnimation->clock);
        const bool done = m_offsetAnimation->spring
                              ? SpringMotion::settled(t, swipeReturnResponse, swipeReturnDamping)
                              : t >= swipeFlyOffDuration;
        const double progress = m_offsetAnimation->spring
                                    ? SpringMotion::position(t, swipeReturnResponse, swipeReturnDamping)
                                    : easeOut(t, swipeFlyOffDuration);
        m_swipeOffset =
            done ? m_offsetAnimation->to
                 : m_offsetAnimation->from + (m_offsetAnimation->to - m_offsetAnimation->from) * progress;
        if (done)
            m_offsetAnimation.reset();
        running = running || !done;
        presentationChanged();
    }
    if (m_overlayShown) {
        const double last = seconds(m_revealClock) - 5 * buttonRevealStagger;
        running = running || !SpringMotion::settled(last, buttonRevealResponse, buttonRevealDamping);
        applyButtonPresentation();
    }
    update();
    if (!running)
        m_frames->stop();
}

void QuickAccessCardView::applyButtonPresentation() {
    using namespace QuickAccessAnimations;
    const double t = seconds(m_revealClock);
    auto present = [&](auto* button, int index, double fromScale) {
        const double since = t - index * buttonRevealStagger;
        // At rest the button is exactly in place, not a hair short of it.
        const double p = SpringMotion::settled(since, buttonRevealResponse, buttonRevealDamping)
                             ? 1.0
                             : SpringMotion::position(since, buttonRevealResponse, buttonRevealDamping);
        const double opacity = std::clamp(p, 0.0, 1.0) * (button->isEnabled() ? 1.0 : 0.6);
        // The overshoot of the spring would be cut at the button's edges; it rests at full size.
        const double scale = m_reduceMotion ? 1.0 : std::min(1.0, fromScale + (1 - fromScale) * p);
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
    if (m_item.processingState.kind != QuickAccessProcessingState::Kind::idle) {
        m_processingVeil->setState(m_item.processingState);
        m_processingVeil->setGeometry(rect());
        m_processingVeil->show();
    } else {
        m_processingVeil->hide();
    }
    if (m_isCloudUploading || m_showUploadFailure) {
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
        m_overlayLook.set(shown);
        if (shown)
            m_revealClock.start();
        startFrames();
    }
    for (auto*& button : m_centerButtons) {
        delete button;
        button = nullptr;
    }
    qDeleteAll(m_cornerButtons);
    m_cornerButtons.clear();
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
            const bool enabled = isActionEnabled(*action);
            button->setEnabled(enabled);
            connect(button, &QAbstractButton::clicked, this, [this, a = *action] { performAction(a); });
            button->installEventFilter(this);
            m_centerButtons[i] = button;
            rows << button->sizeHint();
        } else {
            rows << QSize(0, int(placeholderRowHeight));
        }
    }
    const double columnHeight = rows[0].height() + overlayRowSpacing + rows[1].height();
    double y = (height() - columnHeight) / 2;
    for (int i = 0; i < 2; ++i) {
        if (auto* button = m_centerButtons[i]) {
            button->setGeometry(QRect(
                QPoint(int(std::lround((width() - rows[i].width()) / 2.0)), int(std::lround(y))), rows[i]));
            button->show();
        }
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
        button->setEnabled(isActionEnabled(*action));
        button->move(it.value());
        connect(button, &QAbstractButton::clicked, this, [this, a = *action] { performAction(a); });
        button->installEventFilter(this);
        button->show();
        m_cornerButtons.insert(it.key(), button);
    }
    applyButtonPresentation();
}

const QImage& QuickAccessCardView::blurredThumbnail() {
    if (m_blurredVersion != m_item.thumbnailVersion || m_blurredSize != size() || m_blurred.isNull()) {
        m_blurredVersion = m_item.thumbnailVersion;
        m_blurredSize = size();
        m_blurred = QuickAccessImageBlur::blurred(m_item.thumbnail, 2);
    }
    return m_blurred;
}

void QuickAccessCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double opacity = cardOpacity();
    if (opacity <= 0)
        return;
    p.setOpacity(opacity);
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
    p.save();
    p.setClipPath(shape);
    // The thumbnail fills the card, cropped to its aspect, softened while hovered.
    if (!m_item.thumbnail.isNull()) {
        const QSizeF image = m_item.thumbnail.deviceIndependentSize();
        const double scale = std::max(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF drawn = image * scale;
        const QRectF target(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        const double blur = m_hoverLook.value();
        if (blur < 1)
            p.drawImage(target, m_item.thumbnail);
        if (blur > 0) {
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
        const double scale = m_reduceMotion ? 1.0 : overlayRevealScale + (1 - overlayRevealScale) * dim;
        QPainterPath overlay;
        const QRectF scaled(bounds.center() - QPointF(bounds.width(), bounds.height()) * scale / 2,
                            bounds.size() * scale);
        overlay.addRoundedRect(scaled, cornerRadius * scale, cornerRadius * scale);
        p.fillPath(overlay, QColor::fromRgbF(0, 0, 0, 0.4 * dim));
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(shape);
}

// ---- Events ---------------------------------------------------------------------------------

void QuickAccessCardView::setHovering(bool hovering) {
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

bool QuickAccessCardView::openMenuOnControlClick(const QMouseEvent& press) {
    // A Control-click is the context click of one-button pointers, also over the card's buttons.
    return press.button() == Qt::LeftButton && (press.modifiers() & Qt::ControlModifier) &&
           showContextMenu(press.globalPosition());
}

void QuickAccessCardView::mousePressEvent(QMouseEvent* event) {
    if (openMenuOnControlClick(*event)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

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

void QuickAccessCardView::contextMenuEvent(QContextMenuEvent* event) {
    if (showContextMenu(event->globalPos()))
        event->accept();
    else
        event->ignore(); // nothing to offer: the click goes on
}

void QuickAccessCardView::ensureShadow() {
    if (m_shadow || !parentWidget())
        return;
    m_shadow = new QuickAccessCardShadowView(cornerRadius, parentWidget());
    presentationChanged();
    m_shadow->stackUnder(this);
    m_shadow->setVisible(isVisible());
}

bool QuickAccessCardView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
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
    m_swipeOffset = 0;
    m_isSwiping = false;
    m_isDragging = false;
    m_offsetAnimation.reset();
    ensureShadow();
    presentationChanged();
    if (m_shadow) {
        m_shadow->stackUnder(this);
        m_shadow->show();
    }
    QWidget::showEvent(event);
}

void QuickAccessCardView::hideEvent(QHideEvent* event) {
    m_isDragging = false;
    if (m_hovering)
        setHovering(false);
    if (m_shadow)
        m_shadow->hide();
    QWidget::hideEvent(event);
}

QuickAccessCardShadowView* QuickAccessCardView::shadow() const {
    return m_shadow;
}
