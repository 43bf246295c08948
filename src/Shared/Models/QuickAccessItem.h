#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

enum class QuickAccessItemType { screenshot, video };

// What a card's processing indicator draws.
struct QuickAccessProcessingState {
    enum class Kind { processing, idle, complete, failed };
    Kind kind = Kind::idle;
    std::optional<double> progress; // only for processing

    static QuickAccessProcessingState processing(std::optional<double> progress = std::nullopt) {
        return {Kind::processing, progress};
    }
    static QuickAccessProcessingState idle() { return {}; }
    bool operator==(const QuickAccessProcessingState& other) const;
};

// One capture of the quick-access stack. A plain value: the stack replaces an item whenever one
// of its mutable fields changes, and everything that works on a card reaches the stack again
// through `id`. Equality looks at identity and the fields a card draws; `thumbnailVersion`
// stands in for the image.
struct QuickAccessItem {
    QUuid id;
    QUrl url;
    QImage thumbnail;
    QDateTime capturedAt;
    QuickAccessItemType itemType = QuickAccessItemType::screenshot;
    std::optional<double> duration;
    QuickAccessProcessingState processingState;
    QUuid thumbnailVersion;
    std::optional<QUrl> cloudURL;
    std::optional<QString> cloudKey;
    bool isCloudStale = false;
    bool isPinned = false;
    bool isWindowOpen = false;

    static QuickAccessItem screenshot(const QUrl& url, const QImage& thumbnail);
    static QuickAccessItem video(const QUrl& url, const QImage& thumbnail, double duration);

    bool isVideo() const { return itemType == QuickAccessItemType::video; }
    // "01:05s", "1:02:05s"; none without a usable duration.
    std::optional<QString> formattedDuration() const;

    bool operator==(const QuickAccessItem& other) const;
};
