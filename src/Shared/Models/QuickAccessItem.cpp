/*
 * Builds the items of the quick-access stack, formats a video's length and defines when two items
 * count as equal. Both factories give an item a new identity, and equality relies on that identity
 * together with the state a card shows.
 */
#include "QuickAccessItem.h"

#include <cmath>

bool QuickAccessProcessingState::operator==(const QuickAccessProcessingState& other) const {
    if (kind != other.kind)
        return false;
    // Progress counts only while processing; in the other kinds a leftover value makes no
    // difference.
    if (kind != Kind::processing)
        return true;
    return progress.has_value() == other.progress.has_value() && (!progress || *progress == *other.progress);
}

// Every call draws a new id, so two items made from the same URL are never equal.
QuickAccessItem QuickAccessItem::screenshot(const QUrl& url, const QImage& thumbnail) {
    QuickAccessItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.thumbnail = thumbnail;
    item.capturedAt = QDateTime::currentDateTime();
    item.thumbnailVersion = QUuid::createUuid();
    return item;
}

QuickAccessItem QuickAccessItem::video(const QUrl& url, const QImage& thumbnail, double duration) {
    QuickAccessItem item = screenshot(url, thumbnail);
    item.itemType = QuickAccessItemType::video;
    item.duration = duration;
    return item;
}

// 65.9 is cut to 65 and gives "01:05s"; 3725 gives "1:02:05s", with the hours unpadded.
std::optional<QString> QuickAccessItem::formattedDuration() const {
    if (!duration || !std::isfinite(*duration) || *duration < 0)
        return std::nullopt;
    const auto s = static_cast<long long>(std::trunc(*duration));
    auto two = [](long long v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (s < 3600)
        return two(s / 60) + QLatin1Char(':') + two(s % 60) + QLatin1Char('s');
    return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
           two(s % 60) + QLatin1Char('s');
}

// The url, duration and cloudKey don't take part, so a change to those alone goes unnoticed here.
bool QuickAccessItem::operator==(const QuickAccessItem& other) const {
    return id == other.id && processingState == other.processingState &&
           thumbnailVersion == other.thumbnailVersion && cloudURL == other.cloudURL &&
           isCloudStale == other.isCloudStale && isPinned == other.isPinned &&
           isWindowOpen == other.isWindowOpen;
}
