#pragma once

#include "RecordingMetadata.h"
#include "Services/Capture/CaptureServiceInterfaces.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <optional>
#include <vector>

// The recordings' metadata records, kept apart from the videos under the application-support
// folder: an index of (id, last known path, file bookmark) entries and one JSON record per entry,
// plus the stored audio-source copies. Holds nothing in memory; its operations take turns, so any
// thread may call them.
namespace RecordingMetadataStore {

enum class StoreLayout { unified, legacy };

struct StoreLocation {
    QString entries;      // the Entries folder
    QString index;        // index.json
    QString audioSources; // the AudioSources folder
    bool operator==(const StoreLocation& o) const { return entries == o.entries; }
};

struct MetadataIndexEntry {
    QUuid id;
    QString lastKnownPath;
    QByteArray bookmarkData;
    std::optional<double> staleSince; // seconds since 2001-01-01 00:00:00 UTC
    bool operator==(const MetadataIndexEntry&) const = default;
};

struct MetadataIndex {
    std::vector<MetadataIndexEntry> entries;
};

std::optional<RecordingMetadata> load(const QUrl& video);
std::expected<void, QString> save(const RecordingMetadata& metadata, const QUrl& video);
std::expected<QUrl, QString> storeAudioSource(const QUrl& source);
std::expected<void, QString> moveAssociation(const QUrl& from, const QUrl& to);
// Removes the video's record in every store location and its sidecar; the video may be gone.
std::expected<void, QString> deleteMetadata(const QUrl& video);

// An entry whose video has been missing this long (seconds) is removed by the clean-up.
inline constexpr double staleEntryInterval = 86400;
struct CleanupDisposition {
    std::optional<MetadataIndexEntry> keep; // absent: delete
};
// Marks, refreshes or removes the entries of vanished videos in every store location, then removes
// record files and stored copies nothing names that are older than the stale period.
std::expected<void, QString> performOrphanCleanup(const QDateTime& now);

// Steps, public for their tests.
std::optional<StoreLocation> storeLocation(StoreLayout layout, bool createIfNeeded, QString* error = nullptr);
// `readable` (when given) is false when an index file is there but cannot be read or decoded.
MetadataIndex loadIndex(const StoreLocation& location, bool* readable = nullptr);
// The index file's JSON, both ways; decoding fails on the first entry that lacks its id, path or
// bookmark.
std::expected<MetadataIndex, QString> decodeIndex(const QByteArray& data);
QByteArray encodeIndex(const MetadataIndex& index);
std::expected<void, QString> saveIndex(const MetadataIndex& index, const StoreLocation& location);
QString normalizedPath(const QUrl& url);
// Our own minimal bookmark: path, device, inode, size and modification time. It resolves to the
// same path while that is still the same file, else to the file with that inode in the folder
// it was last seen in (a rename there is followed, a move to another folder is not).
std::expected<QByteArray, QString> videoBookmarkData(const QUrl& video);
std::optional<QUrl> resolveBookmarkedURL(const QByteArray& bookmark);
std::vector<StoreLocation> allStoreLocationsForMaintenance(); // existing ones, unified first
// "<video without extension>.zurivedizoduvu-recording.json" beside the video, read and removed only.
QUrl legacySidecarURL(const QUrl& video);
std::expected<std::optional<RecordingMetadata>, QString> loadLegacySidecarMetadata(const QUrl& video);
std::expected<void, QString> deleteLegacySidecarIfPresent(const QUrl& video);
CleanupDisposition cleanupDisposition(const MetadataIndexEntry& entry, const QDateTime& now);

} // namespace RecordingMetadataStore

// The temporary-captures service's view of the store.
class RecordingMetadataStoreAccess final : public RecordingMetadataStoring {
public:
    bool hasMetadata(const QUrl& recording) override;
    std::expected<void, QString> move(const QUrl& from, const QUrl& to) override;
    std::expected<void, QString> remove(const QUrl& recording) override;
};
