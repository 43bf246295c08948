/*
 * Keeps the card list m_items, newest first, together with the countdown timers, pins, hover state
 * and panel. New captures and restored history items wait for a thumbnail, enter through
 * trimAndInsert and then get a timer if auto-dismiss is on. A timer that expires calls
 * removeScreenshot, while m_editingItemIds and m_activityHoldItemIds decide whether it may run
 * down. Changes to the cards are announced through itemsDidChange. removeItem cancels the timer,
 * closes the pin window, drops the card and then queues cleanup of a temporary file. Work that
 * continues after a wait or on a later turn holds a QPointer and stops if the manager has been
 * destroyed.
 */
#include "QuickAccessManager.h"

#include "Features/QuickAccess/Services/QuickAccessCountdownTimer.h"
#include "Features/QuickAccess/Services/QuickAccessHoverShortcutRegistry.h"
#include "Features/QuickAccess/Services/ThumbnailGenerator.h"
#include "Platform/Foundation/SwiftNumberFormat.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

LogContext lifecycleIdContext(const QUuid& id) {
    return LogContext{{QStringLiteral("itemId"), idText(id)}};
}

LogContext lifecycleFileContext(const QUrl& url) {
    return LogContext{{QStringLiteral("fileName"), url.fileName()}};
}

// Makes two spellings of a path comparable: /a/./b//c.png becomes /a/b/c.png. It works on the text
// alone, so symbolic links are not resolved.
QString canonicalFilePath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

// Position in m_items, 0 being the newest card, or -1 if the id is not there. An index is good
// only until the list next changes, so look it up again after calling out to other code.
qsizetype QuickAccessManager::indexOf(const QUuid& id) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return i;
    return -1;
}

// Returns a copy, which stays valid after the card is removed but does not follow later changes to
// it.
std::optional<QuickAccessItem> QuickAccessManager::item(const QUuid& id) const {
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<QuickAccessItem>(m_items.at(i));
}

std::optional<QuickAccessItem> QuickAccessManager::itemMatching(const QUrl& url) const {
    const QString wanted = canonicalFilePath(url);
    for (const QuickAccessItem& item : m_items)
        if (canonicalFilePath(item.url) == wanted)
            return item;
    return std::nullopt;
}

// The pointer is borrowed from m_dismissTimers: use it at once and do not keep it. Null means the
// card has no countdown, as when it is pinned or auto-dismiss is off.
QuickAccessCountdownTimer* QuickAccessManager::countdown(const QUuid& id) const {
    const auto it = m_dismissTimers.find(id);
    return it == m_dismissTimers.end() ? nullptr : it->second.get();
}

void QuickAccessManager::setItems(QList<QuickAccessItem> items) {
    m_items = std::move(items);
    itemsDidChange();
}

// To be called after each change to m_items. Hover is corrected before the signal goes out, so
// listeners do not find a hovered id whose card is gone.
void QuickAccessManager::itemsDidChange() {
    refreshPanelInteractionMetrics();
    invalidateHoverIfItemGone();
    Q_EMIT itemsChanged();
}

void QuickAccessManager::trimAndInsert(const QuickAccessItem& item, const QString& trimMessage) {
    // At the limit the last entry, which is the oldest, makes room before the new card goes in at
    // the front. Its timer goes first so that it cannot expire for a card no longer listed. No
    // file cleanup is scheduled for it, and a single itemsDidChange covers both changes.
    if (m_items.size() >= maxVisibleItems) {
        const QUuid oldest = m_items.last().id;
        cancelDismissTimer(oldest);
        m_deps.collaborators->closePinWindow(oldest);
        m_items.removeLast();
        logDebug(DiagnosticLogCategory::ui, trimMessage,
                 LogContext{{QStringLiteral("maxVisibleItems"), QString::number(maxVisibleItems)}});
    }
    m_items.prepend(item);
    itemsDidChange();
}

QCoro::Task<std::optional<QuickAccessItem>> QuickAccessManager::addScreenshot(QUrl url) {
    return addCapture(std::move(url), false);
}

QCoro::Task<std::optional<QuickAccessItem>> QuickAccessManager::addVideo(QUrl url) {
    return addCapture(std::move(url), true);
}

// Shared path for screenshots and videos. The url is taken by value because the coroutine still
// needs it after the wait, when the caller's own object may be gone.
QCoro::Task<std::optional<QuickAccessItem>> QuickAccessManager::addCapture(QUrl url, bool video) {
    if (!m_isEnabled) {
        logDebug(DiagnosticLogCategory::action,
                 video ? QStringLiteral("Quick access video skipped; feature disabled")
                       : QStringLiteral("Quick access screenshot skipped; feature disabled"),
                 lifecycleFileContext(url));
        co_return std::nullopt;
    }
    QPointer<QuickAccessManager> self(this);
    auto generating = ThumbnailGenerator::generate(url, thumbnailSize, m_deps.frames);
    const ThumbnailResult result = co_await generating;
    // The manager can be destroyed while the thumbnail is made, so no member may be touched before
    // this test.
    if (!self)
        co_return std::nullopt;
    const bool placeholder = !result.thumbnail;
    const QImage thumbnail = result.imageOrPlaceholder(int(thumbnailSize));
    if (placeholder)
        logWarning(DiagnosticLogCategory::ui,
                   video ? QStringLiteral("Quick access video thumbnail failed; using placeholder")
                         : QStringLiteral("Quick access screenshot thumbnail failed; using placeholder"),
                   lifecycleFileContext(url));
    // A video whose length could not be read gets duration 0.
    const QuickAccessItem item = video ? QuickAccessItem::video(url, thumbnail, result.duration.value_or(0))
                                       : QuickAccessItem::screenshot(url, thumbnail);
    trimAndInsert(item, QStringLiteral("Quick access trimmed oldest item"));
    if (!video)
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access screenshot added"),
                LogContext{{QStringLiteral("fileName"), url.fileName()},
                           {QStringLiteral("itemCount"), QString::number(m_items.size())}});
    showPanelIfNeeded();
    // Has to follow the insert, because startDismissTimer ignores an id that is not in m_items.
    if (m_autoDismissEnabled)
        startDismissTimer(item.id);
    // The card is already showing the placeholder; the retry is given its id and url.
    if (placeholder)
        scheduleThumbnailRetry(item.id, url);
    if (video)
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access video added"),
                LogContext{{QStringLiteral("fileName"), url.fileName()},
                           {QStringLiteral("itemCount"), QString::number(m_items.size())},
                           {QStringLiteral("duration"), swiftDescription(item.duration.value_or(0))}});
    co_return item;
}

// Brings a capture from the history back as a card, or shows the panel with the card that already
// has this file. Unlike addCapture it does not test m_isEnabled itself.
QCoro::Task<std::optional<QuickAccessItem>>
QuickAccessManager::restoreHistoryItem(CaptureHistoryRecord record) {
    const QUrl url = QUrl::fromLocalFile(record.filePath);
    const QString type = toRaw(record.captureType);
    // Tested before the file check, so a file that has a card gets no second one, and the existing
    // card keeps its countdown as it is.
    if (const auto existing = itemMatching(url)) {
        showPanelIfNeeded();
        logInfo(DiagnosticLogCategory::history, QStringLiteral("History restore reused quick access item"),
                LogContext{{QStringLiteral("fileName"), record.fileName},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("itemId"), idText(existing->id)}});
        co_return existing;
    }
    if (!QFileInfo::exists(record.filePath)) {
        logWarning(DiagnosticLogCategory::history, QStringLiteral("History restore skipped; file missing"),
                   LogContext{{QStringLiteral("fileName"), record.fileName}, {QStringLiteral("type"), type}});
        co_return std::nullopt;
    }
    QPointer<QuickAccessManager> self(this);
    auto generating = ThumbnailGenerator::generate(url, thumbnailSize, m_deps.frames);
    const ThumbnailResult result = co_await generating;
    if (!self)
        co_return std::nullopt;
    const bool placeholder = !result.thumbnail;
    if (placeholder)
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("History restore thumbnail failed; using placeholder"),
                   LogContext{{QStringLiteral("fileName"), record.fileName}, {QStringLiteral("type"), type}});
    QuickAccessItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.thumbnail = result.imageOrPlaceholder(int(thumbnailSize));
    item.capturedAt = record.capturedAt;
    // Anything that is not a screenshot in the history is treated as a video here.
    item.itemType = record.captureType == CaptureHistoryType::screenshot ? QuickAccessItemType::screenshot
                                                                         : QuickAccessItemType::video;
    // The recorded length wins, then the one read with the thumbnail, then 0. With no recorded
    // length and 12.5 from the thumbnail, the card gets 12.5.
    if (item.isVideo())
        item.duration = record.duration   ? record.duration
                        : result.duration ? result.duration
                                          : std::optional(0.0);
    item.thumbnailVersion = QUuid::createUuid();
    trimAndInsert(item, QStringLiteral("Quick access trimmed oldest item for history restore"));
    showPanelIfNeeded();
    if (m_autoDismissEnabled)
        startDismissTimer(item.id);
    if (placeholder)
        scheduleThumbnailRetry(item.id, url);
    logInfo(DiagnosticLogCategory::history, QStringLiteral("History restored into quick access"),
            LogContext{{QStringLiteral("fileName"), record.fileName},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("itemId"), idText(item.id)}});
    co_return item;
}

// Central switch for the pin state. closePinWindow matters when unpinning or when the card is gone
// or a video; pinning a screenshot ignores it.
void QuickAccessManager::setPinState(const QUuid& id, bool isPinned, bool closePinWindow) {
    const qsizetype i = indexOf(id);
    if (i < 0) {
        // A pin window can outlive its card, so it is closed even though there is no card to
        // update.
        if (closePinWindow)
            m_deps.collaborators->closePinWindow(id);
        return;
    }
    if (m_items.at(i).isVideo()) {
        // Recordings are never pinned.
        m_items[i].isPinned = false;
        itemsDidChange();
        m_deps.collaborators->closePinWindow(id);
        return;
    }
    m_items[i].isPinned = isPinned;
    itemsDidChange();
    if (isPinned) {
        // The window may close after the manager is gone, so its callback goes through a QPointer.
        QPointer<QuickAccessManager> self(this);
        const bool shown = m_deps.collaborators->showPinWindow(m_items.at(i), [self, id] {
            if (self)
                self->handlePinWindowClosed(id);
        });
        // Looked up again because showing the window runs other code that may have changed the
        // list. If no window came up the pin flag is taken back, and the countdown was not
        // touched, so it carries on.
        const qsizetype now = indexOf(id);
        if (!shown) {
            if (now >= 0) {
                m_items[now].isPinned = false;
                itemsDidChange();
            }
            return;
        }
        // A pinned card has no countdown. Cancelling waits until the window is really shown.
        cancelDismissTimer(id);
        setWindowOpen(id, true);
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access item pinned"),
                lifecycleIdContext(id));
        return;
    }
    if (closePinWindow)
        m_deps.collaborators->closePinWindow(id);
    // The pin window is gone, so the card shows again (pinning had marked its window open).
    if (const qsizetype now = indexOf(id); now >= 0 && m_items.at(now).isWindowOpen)
        setWindowOpen(id, false);
    // Starts a full new delay, since pinning threw the old timer away. It must come after isPinned
    // is cleared, as startDismissTimer refuses pinned cards.
    if (m_autoDismissEnabled)
        startDismissTimer(id);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access item unpinned"),
            lifecycleIdContext(id));
}

void QuickAccessManager::togglePin(const QUuid& id) {
    const qsizetype i = indexOf(id);
    if (i < 0) {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Quick access toggle pin missed item"),
                   lifecycleIdContext(id));
        return;
    }
    setPinState(id, !m_items.at(i).isPinned, true);
}

void QuickAccessManager::pinScreenshot(const QUuid& id) {
    setPinState(id, true, false);
}

// Reached from the callback given to showPinWindow. The card may have been removed in the
// meantime, in which case nothing is left to update.
void QuickAccessManager::handlePinWindowClosed(const QUuid& id) {
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_items[i].isPinned = false;
    itemsDidChange();
    if (m_autoDismissEnabled)
        startDismissTimer(id);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Pin window closed, item unpinned"),
            lifecycleIdContext(id));
}

// Pins a file by url. A file that has a card is pinned through that card; otherwise a transient
// item is made that goes to the pin window alone and does not enter m_items, so it has no
// countdown.
QCoro::Task<std::optional<QuickAccessItem>> QuickAccessManager::pinScreenshot(QUrl url) {
    if (const auto existing = itemMatching(url)) {
        pinScreenshot(existing->id);
        // Reads the card again to return its state after pinning, and falls back to the earlier
        // copy if it has left the list.
        co_return item(existing->id).value_or(*existing);
    }
    if (!QFileInfo::exists(url.toLocalFile())) {
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Quick access direct pin skipped; file missing"),
                   lifecycleFileContext(url));
        co_return std::nullopt;
    }
    QPointer<QuickAccessManager> self(this);
    auto generating = ThumbnailGenerator::generate(url, thumbnailSize, m_deps.frames);
    const ThumbnailResult result = co_await generating;
    if (!self)
        co_return std::nullopt;
    const QuickAccessItem transient =
        QuickAccessItem::screenshot(url, result.imageOrPlaceholder(int(thumbnailSize)));
    const QUuid id = transient.id;
    // There is no card to unpin when this window closes, so the callback only logs.
    if (!m_deps.collaborators->showPinWindow(transient, [id] {
            logDebug(DiagnosticLogCategory::action, QStringLiteral("Transient pinned screenshot closed"),
                     lifecycleIdContext(id));
        }))
        co_return std::nullopt;
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Rovozizoro URL pinned directly"),
            LogContext{{QStringLiteral("fileName"), url.fileName()}, {QStringLiteral("itemId"), idText(id)}});
    co_return transient;
}

void QuickAccessManager::cancelDismissTimer(const QUuid& id) {
    const auto it = m_dismissTimers.find(id);
    if (it == m_dismissTimers.end())
        return;
    it->second->cancel();
    // Ownership is moved out before the entry is erased, so erasing does not destroy a timer whose
    // expiry callback may still be running.
    retireTimer(std::move(it->second));
    m_dismissTimers.erase(it);
}

void QuickAccessManager::retireTimer(std::unique_ptr<QuickAccessCountdownTimer> timer) {
    // A timer may be cancelled from inside its own expiry: it goes on a later turn.
    m_retiredTimers.push_back(std::move(timer));
    QPointer<QuickAccessManager> self(this);
    // The queued call empties the whole list. If three timers are retired in one turn, the first
    // call frees all three and the other two find nothing to do.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->m_retiredTimers.clear();
        },
        Qt::QueuedConnection);
}

// Gives the card a fresh countdown of m_autoDismissDelay, replacing one it already has. Does
// nothing for a pinned card or one not in the list.
void QuickAccessManager::startDismissTimer(const QUuid& id) {
    const qsizetype i = indexOf(id);
    if (i < 0 || m_items.at(i).isPinned)
        return;
    QPointer<QuickAccessManager> self(this);
    auto timer = std::make_unique<QuickAccessCountdownTimer>(m_autoDismissDelay, m_deps.clock, [self, id] {
        if (self)
            self->removeScreenshot(id);
    });
    // Kept because the unique_ptr is moved into m_dismissTimers before the timer is started.
    QuickAccessCountdownTimer* raw = timer.get();
    if (auto existing = m_dismissTimers.find(id); existing != m_dismissTimers.end()) {
        // The replaced timer can no longer expire once it is released.
        existing->second->cancel();
        retireTimer(std::move(existing->second));
        existing->second = std::move(timer);
    } else {
        m_dismissTimers.emplace(id, std::move(timer));
    }
    raw->start();
    // A card can get its timer while it is already held, for example when a newer card arrives
    // above one being edited; it then waits until the hold ends.
    if (isItemCountdownHeld(id))
        raw->pause();
}

void QuickAccessManager::pauseCountdown(const QUuid& id) {
    if (auto* timer = countdown(id))
        timer->pause();
}

// A hold outranks the request: the countdown stays paused until neither editing nor activity holds
// the card.
void QuickAccessManager::resumeCountdown(const QUuid& id) {
    if (isItemCountdownHeld(id))
        return;
    if (auto* timer = countdown(id))
        timer->resume();
}

// The hold is recorded even if there is no timer yet, so a timer started later is paused straight
// away by startDismissTimer.
void QuickAccessManager::pauseCountdownForActivity(const QUuid& id) {
    m_activityHoldItemIds.insert(id);
    if (auto* timer = countdown(id))
        timer->pause();
}

void QuickAccessManager::resumeCountdownForActivity(const QUuid& id) {
    m_activityHoldItemIds.remove(id);
    if (isItemCountdownHeld(id))
        return;
    if (auto* timer = countdown(id))
        timer->resume();
}

// Editing a card holds that card and all newer ones. With the card at index 2 being edited, 0, 1
// and 2 are held while 3 keeps running.
bool QuickAccessManager::isItemPausedByEditing(const QUuid& id) const {
    if (m_editingItemIds.isEmpty())
        return false;
    if (m_editingItemIds.contains(id))
        return true;
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    // An edited card that has left the list gives -1 here, which is not greater than i, so it
    // holds no other card.
    for (const QUuid& editing : m_editingItemIds)
        if (indexOf(editing) > i)
            return true;
    return false;
}

bool QuickAccessManager::isItemCountdownHeld(const QUuid& id) const {
    return m_activityHoldItemIds.contains(id) || isItemPausedByEditing(id);
}

// Pauses the timers at positions 0 to i at once; isItemPausedByEditing applies the same rule to
// timers started later. For the card at index 2 the log reports 3 affected.
void QuickAccessManager::pauseCountdownForEditingItem(const QUuid& id) {
    m_editingItemIds.insert(id);
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    logDebug(DiagnosticLogCategory::action, QStringLiteral("Quick access countdown paused for editing"),
             LogContext{{QStringLiteral("itemId"), idText(id)},
                        {QStringLiteral("affectedCount"), QString::number(i + 1)}});
    for (qsizetype k = 0; k <= i; ++k)
        if (auto* timer = countdown(m_items.at(k).id))
            timer->pause();
}

// If the edited card is still listed, it and the newer cards start again with the full delay. The
// id leaves m_editingItemIds first, otherwise the card would still count as held by its own edit.
void QuickAccessManager::resumeCountdownForEditingItem(const QUuid& id) {
    m_editingItemIds.remove(id);
    logDebug(DiagnosticLogCategory::action, QStringLiteral("Quick access countdown resumed after editing"),
             lifecycleIdContext(id));
    const qsizetype i = indexOf(id);
    if (i >= 0) {
        for (qsizetype k = 0; k <= i; ++k) {
            const QUuid other = m_items.at(k).id;
            // Another edit or an activity may still hold this card, so each one is tested on its
            // own.
            if (auto* timer = countdown(other); timer && !isItemCountdownHeld(other))
                timer->restart(m_autoDismissDelay);
        }
        return;
    }
    // The edited card is gone and its position with it, so the whole list is walked. These timers
    // resume rather than restart with the full delay.
    for (const QuickAccessItem& other : std::as_const(m_items))
        if (auto* timer = countdown(other.id); timer && !isItemCountdownHeld(other.id))
            timer->resume();
}

void QuickAccessManager::setHoveredItem(const QUuid& id, bool hovering) {
    if (hovering) {
        if (indexOf(id) < 0)
            return;
        m_hoveredItemID = id;
    } else {
        // Enter and leave events may cross. After entering A, then B, a late leave for A must not
        // clear B.
        if (m_hoveredItemID != id)
            return;
        m_hoveredItemID.reset();
    }
    m_hoverShortcutRegistry->setHoverActive(m_hoveredItemID.has_value());
}

void QuickAccessManager::clearHoveredItem() {
    if (!m_hoveredItemID)
        return;
    m_hoveredItemID.reset();
    m_hoverShortcutRegistry->setHoverActive(false);
}

// Without this, hover shortcuts would stay active for a card that no longer exists.
void QuickAccessManager::invalidateHoverIfItemGone() {
    if (m_hoveredItemID && indexOf(*m_hoveredItemID) < 0)
        clearHoveredItem();
}

void QuickAccessManager::setWindowOpen(const QUuid& id, bool isOpen) {
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_items[i].isWindowOpen = isOpen;
    itemsDidChange();
    if (!isOpen)
        m_deps.panel->reinstallMouseMonitors();
}

// Drops the card from the list only; timers, pin windows and session data are up to the caller.
// The signal is sent only if something was removed, while the panel is hidden whenever the list is
// empty.
void QuickAccessManager::removeFromItems(const QUuid& id) {
    const auto before = m_items.size();
    m_items.removeIf([&](const QuickAccessItem& item) { return item.id == id; });
    if (m_items.size() != before)
        itemsDidChange();
    if (m_items.isEmpty())
        hidePanel();
}

// Full removal, including cleanup of a temporary file. Use dismissCard where the file has to stay.
void QuickAccessManager::removeItem(const QUuid& id) {
    const qsizetype i = indexOf(id);
    // Even without a card, a timer or hold left under this id is cleared.
    if (i < 0) {
        cancelDismissTimer(id);
        m_editingItemIds.remove(id);
        m_activityHoldItemIds.remove(id);
        logDebug(DiagnosticLogCategory::action,
                 QStringLiteral("Quick access remove requested for missing item"), lifecycleIdContext(id));
        return;
    }
    // The url and the temporary state are taken now, because the entry is gone by the time the
    // cleanup is scheduled.
    const QUrl url = m_items.at(i).url;
    const bool isTemp = m_deps.tempCaptureManager && m_deps.tempCaptureManager->isTempFile(url);
    cancelDismissTimer(id);
    m_deps.collaborators->closePinWindow(id);
    m_editingItemIds.remove(id);
    m_activityHoldItemIds.remove(id);
    m_deps.collaborators->clearSessionData(id);
    removeFromItems(id);
    scheduleDismissCleanup(url, isTemp);
}

// The same teardown as removeItem without the file cleanup, so a temporary file stays where it is.
// An id without a card passes through harmlessly.
void QuickAccessManager::dismissCard(const QUuid& id) {
    logDebug(DiagnosticLogCategory::action,
             QStringLiteral("Quick access card dismissed without deleting file"), lifecycleIdContext(id));
    cancelDismissTimer(id);
    m_deps.collaborators->closePinWindow(id);
    m_editingItemIds.remove(id);
    m_activityHoldItemIds.remove(id);
    m_deps.collaborators->clearSessionData(id);
    removeFromItems(id);
}

// Clears all cards in one go with a single itemsDidChange. As with dismissCard, no file cleanup is
// scheduled.
void QuickAccessManager::dismissAll() {
    const auto count = m_items.size();
    for (const QuickAccessItem& item : std::as_const(m_items)) {
        cancelDismissTimer(item.id);
        m_deps.collaborators->clearSessionData(item.id);
    }
    m_deps.collaborators->closeAllPinWindows();
    m_items.clear();
    itemsDidChange();
    m_editingItemIds.clear();
    m_activityHoldItemIds.clear();
    hidePanel();
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access dismissed all items"),
            LogContext{{QStringLiteral("itemCount"), QString::number(count)}});
}

// Decides what becomes of a removed card's file. A saved file stays; a temporary one is deleted
// only if neither the history nor the clipboard still needs it.
void QuickAccessManager::scheduleDismissCleanup(const QUrl& url, bool isTempFile) {
    if (!isTempFile) {
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Quick access item dismissed; saved file retained"),
                lifecycleFileContext(url));
        return;
    }
    QPointer<QuickAccessManager> self(this);
    // Decided on a later turn, after the work that removed the card.
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            if (!self)
                return;
            QuickAccessHistory* history = self->m_deps.history;
            // With the history missing or switched off, its records are not asked and only the
            // clipboard can keep the file.
            if (history && history->isHistoryEnabled()) {
                const std::optional<bool> exists = history->recordExists(QDir::cleanPath(url.toLocalFile()));
                if (!exists) {
                    // The history could not be asked: keeping the file is the safe side.
                    logWarning(
                        DiagnosticLogCategory::action,
                        QStringLiteral("Quick access item dismissed; temp file kept, history unavailable"),
                        lifecycleFileContext(url));
                    return;
                }
                if (*exists) {
                    logInfo(DiagnosticLogCategory::action,
                            QStringLiteral("Quick access item dismissed; temp file preserved for history"),
                            lifecycleFileContext(url));
                    return;
                }
            }
            // Something copied earlier may still refer to this file, and deleting it would break a
            // later paste.
            if (self->m_deps.clipboard && self->m_deps.clipboard->isReferencedByGeneralPasteboard(url)) {
                logInfo(
                    DiagnosticLogCategory::action,
                    QStringLiteral(
                        "Quick access item dismissed; temp file preserved while referenced by pasteboard"),
                    lifecycleFileContext(url));
                return;
            }
            logInfo(DiagnosticLogCategory::action,
                    QStringLiteral("Quick access item dismissed; temp file auto-delete requested"),
                    lifecycleFileContext(url));
            self->m_deps.collaborators->deleteSession(url);
            if (self->m_deps.tempCaptureManager)
                self->m_deps.tempCaptureManager->deleteTempFile(url);
        },
        Qt::QueuedConnection);
}

// Pair with resumeAfterCapture. Hover is dropped first, which also switches the hover shortcuts
// off for the time of the capture.
void QuickAccessManager::suspendForCapture() {
    clearHoveredItem();
    m_deps.panel->suspendMouseMonitors();
    m_deps.collaborators->suspendPinWindowMouseMonitors();
}

// Brings back the mouse monitors of the panel and the pin windows. Hover is not restored; it
// returns with the next setHoveredItem call.
void QuickAccessManager::resumeAfterCapture() {
    m_deps.panel->resumeMouseMonitors();
    m_deps.collaborators->resumePinWindowMouseMonitors();
}
