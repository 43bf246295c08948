/*
 * Replaces the thumbnails of quick access items, from an image handed in or by generating one from
 * the item's file. Each path ends in replaceThumbnail(), and most then pass the change on to the
 * item's pin window. Generating suspends a coroutine, so afterwards the code checks again that the
 * manager and the item still exist.
 */
#include "QuickAccessManager.h"

#include "Features/QuickAccess/Services/ThumbnailGenerator.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QPointer>
#include <QTimer>

// The index must be valid, as callers have checked with indexOf(). Besides the image, this resets
// the processing state and the window-open flag, and a fresh UUID marks the thumbnail as changed
// even if the pixels are equal.
void QuickAccessManager::replaceThumbnail(qsizetype index, const QImage& thumbnail) {
    QuickAccessItem& item = m_items[index];
    item.thumbnail = thumbnail;
    item.thumbnailVersion = QUuid::createUuid();
    item.processingState = QuickAccessProcessingState::idle();
    item.isWindowOpen = false;
    itemsDidChange();
}

void QuickAccessManager::updateItemThumbnail(const QUuid& id, const QImage& image) {
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    // The card gets a scaled copy, while the pin window below gets the image at full size.
    replaceThumbnail(i, ThumbnailGenerator::scaleImage(image, thumbnailSize));
    m_deps.collaborators->updatePinWindow(m_items.at(i), image);
}

// Numbers count up per item from 1. Taking a new one makes saves holding an older number stale at
// once, before the new save has finished.
quint64 QuickAccessManager::nextThumbnailGeneration(const QUuid& id) {
    const quint64 next = m_thumbnailSaveGenerations.value(id, 0) + 1;
    m_thumbnailSaveGenerations.insert(id, next);
    return next;
}

void QuickAccessManager::updateItemThumbnail(const QUuid& id, const QImage& thumbnail,
                                             const std::optional<QImage>& fullResImage,
                                             std::optional<quint64> generation) {
    // With numbers 1 and 2 handed out, a save carrying 1 is dropped (1 < 2) and one carrying 2
    // passes. A call without a number is not checked.
    if (generation && m_thumbnailSaveGenerations.contains(id) &&
        *generation < m_thumbnailSaveGenerations.value(id))
        return;
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    replaceThumbnail(i, thumbnail);
    if (fullResImage)
        m_deps.collaborators->updatePinWindow(m_items.at(i), fullResImage);
}

// The id is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> QuickAccessManager::refreshItemThumbnail(QUuid id) {
    const auto found = item(id);
    if (!found) {
        logDebug(DiagnosticLogCategory::ui,
                 QStringLiteral("Quick access thumbnail refresh skipped; item missing"),
                 LogContext{{QStringLiteral("itemId"), id.toString(QUuid::WithoutBraces).toUpper()}});
        co_return;
    }
    const QUrl url = found->url;
    QPointer<QuickAccessManager> self(this);
    auto generating = ThumbnailGenerator::generate(url, thumbnailSize, m_deps.frames);
    const ThumbnailResult result = co_await generating;
    if (!self)
        co_return;
    if (!result.thumbnail) {
        logWarning(DiagnosticLogCategory::ui, QStringLiteral("Quick access thumbnail refresh failed"),
                   LogContext{{QStringLiteral("fileName"), url.fileName()}});
        co_return;
    }
    // Looked up only now: items may have been added or removed during the wait, so an earlier
    // index could point at another card.
    const qsizetype i = indexOf(id);
    if (i < 0)
        co_return;
    replaceThumbnail(i, *result.thumbnail);
    // No image is passed, which makes an open pin load its file again.
    m_deps.collaborators->updatePinWindow(m_items.at(i), std::nullopt);
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access thumbnail refreshed"),
             LogContext{{QStringLiteral("fileName"), url.fileName()}});
}

void QuickAccessManager::scheduleThumbnailRetry(const QUuid& id, const QUrl& url) {
    QPointer<QuickAccessManager> self(this);
    // With this as the context object, the timer's call is dropped if the manager is destroyed
    // first.
    QTimer::singleShot(m_deps.thumbnailRetryDelayMs, this, [self, id, url] {
        if (self)
            self->runThumbnailRetry(id, url);
    });
}

// Uses the URL given at scheduling, not the item's current one. A failure is logged and no further
// retry is scheduled here; unlike a refresh, success leaves the pin window alone.
QCoro::Task<void> QuickAccessManager::runThumbnailRetry(QUuid id, QUrl url) {
    if (indexOf(id) < 0)
        co_return;
    QPointer<QuickAccessManager> self(this);
    auto generating = ThumbnailGenerator::generate(url, thumbnailSize, m_deps.frames);
    const ThumbnailResult result = co_await generating;
    if (!self)
        co_return;
    if (!result.thumbnail) {
        logErrorMessage(DiagnosticLogCategory::ui, QStringLiteral("Quick access thumbnail retry failed"),
                        LogContext{{QStringLiteral("fileName"), url.fileName()}});
        co_return;
    }
    const qsizetype i = indexOf(id);
    if (i < 0)
        co_return;
    replaceThumbnail(i, *result.thumbnail);
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access thumbnail retry succeeded"),
             LogContext{{QStringLiteral("fileName"), url.fileName()}});
}
