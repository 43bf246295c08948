/*
 * Keeps one JSON record per video and an index that ties the record's id to the video's path and
 * to a bookmark of its device and inode. load looks in the unified store, then at a sidecar beside
 * the video, then in the legacy store, and moves what it finds in the last two into the first. New
 * data is written as record first, index second, and only then is the old copy removed, so a
 * failure midway leaves something to find. load, save, moves, deletions and the clean-up each hold
 * one lock from reading the index to their end.
 */
#include "RecordingMetadataStore.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/UserFiles.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <mutex>
#include <sys/stat.h>

namespace RecordingMetadataStore {

namespace {

// Larger indexes are not read: they are kept aside as unreadable.
constexpr qint64 maximumIndexSize = 64 * 1024 * 1024;

// The index is read, changed and written back whole: the main thread's saves and moves and the
// clean-up on its worker take turns.
std::unique_lock<std::recursive_mutex> storeTurn() {
    // Recursive because load and moveAssociation call save while they hold it. Callers must keep
    // the returned lock in a named variable, or it is released at once.
    static std::recursive_mutex mutex;
    return std::unique_lock(mutex);
}

void logStoreError(const QString& message) {
    logErrorMessage(DiagnosticLogCategory::recording, message,
                    LogContext{{QStringLiteral("logger"), QStringLiteral("RecordingMetadata")}});
}

// Named by the entry's id and not by the video, so a renamed video needs only a new index entry.
// The upper case matters: on a case-sensitive volume another spelling would be another file, and
// the sweep compares these names.
QString metadataPath(const MetadataIndexEntry& entry, const StoreLocation& location) {
    return QDir(location.entries)
        .filePath(entry.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
}

// A copy of the entry for a video that was just found: new path, no stale mark and a new bookmark.
// If the bookmark cannot be made, the old one stays.
MetadataIndexEntry refreshedEntry(const MetadataIndexEntry& entry, const QUrl& video) {
    MetadataIndexEntry refreshed = entry;
    refreshed.lastKnownPath = normalizedPath(video);
    refreshed.staleSince.reset();
    if (auto bookmark = videoBookmarkData(video))
        refreshed.bookmarkData = *bookmark;
    return refreshed;
}

std::optional<std::pair<size_t, MetadataIndexEntry>> resolveEntry(const QUrl& video,
                                                                  const MetadataIndex& index) {
    // Paths are compared over all entries first, because resolving a bookmark may have to list a
    // folder. The second pass finds a video renamed within its folder since the index was written.
    // The index itself is not touched: the caller gets the position and the refreshed entry and
    // decides whether to store it.
    const QString path = normalizedPath(video);
    for (size_t i = 0; i < index.entries.size(); ++i)
        if (index.entries[i].lastKnownPath == path)
            return std::pair{i, refreshedEntry(index.entries[i], video)};
    for (size_t i = 0; i < index.entries.size(); ++i)
        if (const auto resolved = resolveBookmarkedURL(index.entries[i].bookmarkData);
            resolved && normalizedPath(*resolved) == path)
            return std::pair{i, refreshedEntry(index.entries[i], video)};
    return std::nullopt;
}

std::expected<StoreLocation, QString> requiredStoreLocation() {
    QString error;
    // Creates the folders when they are missing. The error stays empty when there is no
    // application support folder at all, hence the general text below.
    if (auto location = storeLocation(StoreLayout::unified, true, &error))
        return *location;
    return std::unexpected(error.isEmpty() ? QStringLiteral("The file doesn't exist.") : error);
}

bool isStoredAudioSource(const QUrl& url, const StoreLocation& location) {
    // Both sides are normalized, so links and `..` cannot make an outside file look stored. The
    // slash keeps a sibling such as `AudioSources2/a.mov` from matching.
    return normalizedPath(url).startsWith(normalizedPath(QUrl::fromLocalFile(location.audioSources)) +
                                          QLatin1Char('/'));
}

// Removes a record and the audio copy it names. `keepAudio` is the copy that a newer record still
// uses and that must outlive this one.
void deleteMetadataFileAndAudioSource(const QString& file, const StoreLocation& location,
                                      const std::optional<QUrl>& keepAudio = std::nullopt) {
    QFile in(file);
    // Read before it is removed, since the record alone tells which copy belongs to it. If it
    // cannot be read or decoded, only the record goes.
    if (in.open(QIODevice::ReadOnly))
        if (auto record = RecordingMetadata::decode(in.readAll()); record && record->audioSourceURL) {
            const QUrl audio = *record->audioSourceURL;
            // A record may name a file outside the store, such as the user's own movie; that one
            // is left alone.
            if (isStoredAudioSource(audio, location) && QFileInfo::exists(audio.toLocalFile()) &&
                (!keepAudio || normalizedPath(*keepAudio) != normalizedPath(audio)))
                QFile::remove(audio.toLocalFile());
        }
    in.close();
    QFile::remove(file);
}

// Three outcomes: the record, nothing when the video has none here, or an error when it has one
// that cannot be read. The index passed in is changed together with the file on disk.
std::expected<std::optional<RecordingMetadata>, QString>
loadStoredMetadata(const QUrl& video, const StoreLocation& location, MetadataIndex& index) {
    const auto found = resolveEntry(video, index);
    if (!found)
        return std::nullopt;
    const auto& [i, refreshed] = *found;
    const QString file = metadataPath(index.entries[i], location);
    // An entry without its record is of no use: it is dropped, and the video counts as having no
    // metadata, which lets load try the older places.
    if (!QFileInfo::exists(file)) {
        index.entries.erase(index.entries.begin() + ptrdiff_t(i));
        if (auto saved = saveIndex(index, location); !saved)
            return std::unexpected(saved.error());
        return std::nullopt;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(in.errorString());
    auto record = RecordingMetadata::decode(in.readAll());
    if (!record)
        return std::unexpected(record.error());
    // Stores the new path or bookmark of a renamed or changed video. Loading an unchanged one
    // again writes nothing.
    if (!(refreshed == index.entries[i])) {
        index.entries[i] = refreshed;
        if (auto saved = saveIndex(index, location); !saved)
            return std::unexpected(saved.error());
    }
    return *record;
}

std::expected<void, QString> deleteStoredMetadata(const QUrl& video, const StoreLocation& location,
                                                  MetadataIndex& index,
                                                  const std::optional<QUrl>& keepAudio = std::nullopt) {
    const auto found = resolveEntry(video, index);
    if (!found)
        return {};
    // Copied before the erase, because its id is still needed for the file's path.
    const MetadataIndexEntry entry = index.entries[found->first];
    index.entries.erase(index.entries.begin() + ptrdiff_t(found->first));
    // The index goes first: if this fails, the record is still there for the entry on disk. If the
    // program ends right after it, the files are merely unnamed, and a later sweep takes them.
    if (auto saved = saveIndex(index, location); !saved)
        return saved;
    deleteMetadataFileAndAudioSource(metadataPath(entry, location), location, keepAudio);
    return {};
}

// Only a copy the store made itself may be the editor's audio source: a sidecar that came with a
// downloaded video could otherwise name any file for the editor to play and export.
std::optional<RecordingMetadata> withTrustedAudioSource(RecordingMetadata record) {
    if (!record.audioSourceURL)
        return record;
    // Each store counts, because a record brought over from the legacy store may still name a copy
    // in the legacy folder.
    for (const StoreLocation& location : allStoreLocationsForMaintenance())
        if (isStoredAudioSource(*record.audioSourceURL, location))
            return record;
    logWarning(DiagnosticLogCategory::recording, QStringLiteral("Recording sidecar audio source dropped"),
               LogContext{{QStringLiteral("logger"), QStringLiteral("RecordingMetadata")},
                          {QStringLiteral("file"), QFileInfo(record.audioSourceURL->path()).fileName()}});
    // The roles and tracks describe that source, so they go with it. The mouse samples stay.
    record.audioSourceURL.reset();
    record.audioSourceTrackRoles.clear();
    record.audioSourceTracks.clear();
    return record;
}

std::expected<std::optional<RecordingMetadata>, QString>
migrateLegacySidecarIfNeeded(const QUrl& video, const StoreLocation& location, MetadataIndex& index) {
    auto legacy = loadLegacySidecarMetadata(video);
    if (!legacy)
        return std::unexpected(legacy.error());
    if (!*legacy)
        return std::nullopt;
    // withTrustedAudioSource returns a record on each of its paths, so the result needs no test.
    const RecordingMetadata record = *withTrustedAudioSource(**legacy);
    MetadataIndexEntry entry;
    entry.id = QUuid::createUuid();
    entry.lastKnownPath = normalizedPath(video);
    // Made before anything is written: if the video is not there, the sidecar stays and no record
    // is left behind.
    auto bookmark = videoBookmarkData(video);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    entry.bookmarkData = *bookmark;
    if (auto written = FileOperations::writeAtomically(metadataPath(entry, location), record.encoded());
        !written)
        return std::unexpected(written.error().message);
    index.entries.push_back(entry);
    // If this fails, the sidecar is still in place and the next load migrates it again under a new
    // id; the record just written is then named by no entry.
    if (auto saved = saveIndex(index, location); !saved)
        return std::unexpected(saved.error());
    // A sidecar that cannot be removed fails this load, but the record is already stored, and the
    // next load finds it through the index.
    if (auto removed = deleteLegacySidecarIfPresent(video); !removed)
        return std::unexpected(removed.error());
    return record;
}

double referenceSeconds(const QDateTime& when) {
    // Seconds since 2001-01-01 00:00:00 UTC, the stored dates' epoch.
    return double(when.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

bool olderThan(const QString& path, const QDateTime& now, double seconds) {
    // A file that has vanished has no valid time and counts as not old, so nothing is removed on
    // its account.
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && double(modified.msecsTo(now)) / 1000.0 >= seconds;
}

// Record files no entry names and stored copies no record names, once they are older than the
// stale period: what a crash between storing a copy and saving its record, or a lost index,
// leaves behind.
void removeUnreferencedFiles(const StoreLocation& location, const MetadataIndex& index,
                             const std::vector<StoreLocation>& all, const QDateTime& now) {
    // The index must be the one just saved; an entry missing from it would cost its record here.
    // File names suffice, since all records of a store lie in one folder.
    QSet<QString> named;
    for (const MetadataIndexEntry& e : index.entries)
        named.insert(QFileInfo(metadataPath(e, location)).fileName());
    for (const QFileInfo& file :
         QDir(location.entries).entryInfoList({QStringLiteral("*.json")}, QDir::Files))
        if (!named.contains(file.fileName()) && olderThan(file.filePath(), now, staleEntryInterval))
            deleteMetadataFileAndAudioSource(file.filePath(), location);
    // Collected after the loop above, so a copy named only by a record removed there no longer
    // counts as named. All stores are read, because a record in one may name a copy kept in the
    // other.
    QSet<QString> sources;
    for (const StoreLocation& other : all)
        for (const QFileInfo& file :
             QDir(other.entries).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile in(file.filePath());
            if (!in.open(QIODevice::ReadOnly))
                return; // unsure what is named: remove nothing
            const auto record = RecordingMetadata::decode(in.readAll());
            if (record && record->audioSourceURL)
                sources.insert(normalizedPath(*record->audioSourceURL));
        }
    for (const QFileInfo& file : QDir(location.audioSources).entryInfoList(QDir::Files | QDir::Hidden))
        if (!sources.contains(normalizedPath(QUrl::fromLocalFile(file.filePath()))) &&
            olderThan(file.filePath(), now, staleEntryInterval))
            QFile::remove(file.filePath());
}

} // namespace

// Absent when there is no application support folder, when the folders cannot be created or,
// without `createIfNeeded`, when the store does not exist yet. Looking for the legacy store must
// not create it, so its callers pass false. `error` is set only when creating fails.
std::optional<StoreLocation> storeLocation(StoreLayout layout, bool createIfNeeded, QString* error) {
    const QString base = AppPaths::applicationSupport();
    if (base.isEmpty())
        return std::nullopt;
    const QString root = layout == StoreLayout::unified
                             ? QDir(base).filePath(QStringLiteral("Captures/RecordingMetadata"))
                             : QDir(base).filePath(QStringLiteral("RecordingMetadata"));
    StoreLocation location{QDir(root).filePath(QStringLiteral("Entries")),
                           QDir(root).filePath(QStringLiteral("index.json")),
                           QDir(root).filePath(QStringLiteral("AudioSources"))};
    if (createIfNeeded) {
        if (!QDir().mkpath(location.entries) || !QDir().mkpath(location.audioSources)) {
            if (error)
                *error = QStringLiteral("Cannot create %1").arg(root);
            return std::nullopt;
        }
        return location;
    }
    return QFileInfo(root).isDir() ? std::optional(location) : std::nullopt;
}

// All or nothing: one bad entry refuses the whole index. Skipping it instead would leave its
// record unnamed, and the sweep would remove that record once it is old enough.
std::expected<MetadataIndex, QString> decodeIndex(const QByteArray& data) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(parseError.errorString());
    if (!document.object().value(QStringLiteral("entries")).isArray())
        return std::unexpected(QStringLiteral("no entries"));
    MetadataIndex index;
    const QJsonArray entries = document.object().value(QStringLiteral("entries")).toArray();
    for (const auto& v : entries) {
        const QJsonObject o = v.toObject();
        MetadataIndexEntry entry;
        // Malformed text gives a null id, which the test below refuses.
        entry.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
        entry.lastKnownPath = o.value(QStringLiteral("lastKnownPath")).toString();
        // Stops at a character that is not Base64 instead of skipping it, so a damaged bookmark is
        // not taken for another one.
        const auto bookmark =
            QByteArray::fromBase64Encoding(o.value(QStringLiteral("bookmarkData")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (entry.id.isNull() || !o.value(QStringLiteral("lastKnownPath")).isString() ||
            !o.value(QStringLiteral("bookmarkData")).isString() || !bookmark)
            return std::unexpected(QStringLiteral("an entry lacks its id, path or bookmark"));
        entry.bookmarkData = *bookmark;
        // Optional: a missing mark, or one that is not a number, means not stale, and the waiting
        // period starts anew if the video is gone.
        if (o.value(QStringLiteral("staleSince")).isDouble())
            entry.staleSince = o.value(QStringLiteral("staleSince")).toDouble();
        index.entries.push_back(entry);
    }
    return index;
}

QByteArray encodeIndex(const MetadataIndex& index) {
    QJsonArray entries;
    for (const MetadataIndexEntry& e : index.entries) {
        // The id is spelled as in the record's file name, so an entry and its file can be matched
        // by eye.
        QJsonObject o{{QStringLiteral("id"), e.id.toString(QUuid::WithoutBraces).toUpper()},
                      {QStringLiteral("lastKnownPath"), e.lastKnownPath},
                      {QStringLiteral("bookmarkData"), QString::fromLatin1(e.bookmarkData.toBase64())}};
        if (e.staleSince)
            o.insert(QStringLiteral("staleSince"), *e.staleSince);
        entries.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson(QJsonDocument::Indented);
}

// An empty result can mean no index yet or one that could not be read. `readable` tells them
// apart: it stays true for the first and is false for the second, where the sweep must not take
// the records for unnamed.
MetadataIndex loadIndex(const StoreLocation& location, bool* readable) {
    if (readable)
        *readable = true;
    const auto read = UserFiles::read(location.index, maximumIndexSize);
    if (!read && read.error().code == UserFileError::Code::notFound)
        return {};
    // Brings a failed read and a failed decode to one error text. After a failed read there are no
    // bytes to keep, which is why `read` is tested again below.
    const auto index = read ? decodeIndex(*read) : std::unexpected(read.error().message);
    if (!index) {
        // The next save would replace it with only its own entry: keep the bad file beside it, once
        // however many sweeps meet it. A file that could not be read at all (a FIFO, too large)
        // stays as it is, with no copy.
        const auto kept =
            read ? UserFiles::keepCopy(location.index, QStringLiteral("corrupt"), *read)
                 : std::expected<UserFiles::KeptCopy, FileOperationError>(std::unexpected(
                       FileOperationError{FileOperationError::Code::Other, QStringLiteral("not read")}));
        // A copy that was there already is not logged again, so the half-hourly sweep does not
        // repeat the message. A failure to keep one is logged each time.
        if (!kept || kept->isNew)
            logStoreError(QStringLiteral("Failed to decode metadata index at %1: %2 (kept as %3)")
                              .arg(location.index, index.error(),
                                   kept ? QFileInfo(kept->path).fileName()
                                        : QStringLiteral("nothing: ") + kept.error().message));
        if (readable)
            *readable = false;
        return {};
    }
    return *index;
}

std::expected<void, QString> saveIndex(const MetadataIndex& index, const StoreLocation& location) {
    if (auto written = FileOperations::writeAtomically(location.index, encodeIndex(index)); !written)
        return std::unexpected(written.error().message);
    return {};
}

// One spelling per file, so that paths can be compared as text. With `/a/link` pointing to `/b`,
// `/a/link/v.mov` becomes `/b/v.mov`, whether or not the video still exists. A deleted or moved
// video is thus still found under its stored path. If the folder is gone too, the path is only
// cleaned.
QString normalizedPath(const QUrl& url) {
    const QString path = QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    // A file that is not there: resolve its folder.
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(QFileInfo(path).fileName());
}

// Identifies a file beyond its name. The file must exist, so the functions that need a new
// bookmark fail for a video that is not there.
std::expected<QByteArray, QString> videoBookmarkData(const QUrl& video) {
    const QString path = normalizedPath(video);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::unexpected(
            QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.")
                .arg(QFileInfo(path).fileName()));
    // The numbers are stored as text because JSON numbers are doubles here and would lose digits
    // above 2^53, which inodes may exceed. Size and time are not compared when the bookmark is
    // resolved, but a change in them makes a refreshed entry differ from the stored one.
    const QJsonObject o{{QStringLiteral("path"), path},
                        {QStringLiteral("device"), QString::number(quint64(info.st_dev))},
                        {QStringLiteral("inode"), QString::number(quint64(info.st_ino))},
                        {QStringLiteral("size"), QString::number(qint64(info.st_size))},
                        {QStringLiteral("modified"), QString::number(qint64(info.st_mtime))}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> resolveBookmarkedURL(const QByteArray& bookmark) {
    const QJsonObject o = QJsonDocument::fromJson(bookmark).object();
    const QString path = o.value(QStringLiteral("path")).toString();
    // Text that is no number gives 0. An inode of 0 is refused below, so a damaged bookmark
    // resolves to nothing.
    const quint64 device = o.value(QStringLiteral("device")).toString().toULongLong();
    const quint64 inode = o.value(QStringLiteral("inode")).toString().toULongLong();
    if (path.isEmpty() || inode == 0)
        return std::nullopt;
    // Device and inode are needed together, since each file system numbers its own inodes. A
    // folder or a device file with the same numbers does not count.
    auto same = [&](const QString& candidate) {
        struct stat info {};
        return ::stat(QFile::encodeName(candidate).constData(), &info) == 0 &&
               quint64(info.st_dev) == device && quint64(info.st_ino) == inode && S_ISREG(info.st_mode);
    };
    // The old path is tried first, as it costs one stat call instead of a listing.
    if (same(path))
        return QUrl::fromLocalFile(normalizedPath(QUrl::fromLocalFile(path)));
    // Looks only in the old folder, not below it: `clip.mov` renamed to `demo.mov` is found, but
    // one moved to another folder is not. Such moves have to come through moveAssociation.
    QDirIterator it(QFileInfo(path).path(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (same(candidate))
            return QUrl::fromLocalFile(normalizedPath(QUrl::fromLocalFile(candidate)));
    }
    return std::nullopt;
}

// Failures are logged and then look like a video without metadata to the caller. This is not a
// pure read: it may create the store, refresh the index or migrate an older record.
std::optional<RecordingMetadata> load(const QUrl& video) {
    const auto turn = storeTurn();
    auto fail = [&](const QString& why) {
        logStoreError(
            QStringLiteral("Failed to load recording metadata for %1: %2").arg(video.toLocalFile(), why));
        return std::nullopt;
    };
    auto location = requiredStoreLocation();
    if (!location)
        return fail(location.error());
    MetadataIndex index = loadIndex(*location);
    auto stored = loadStoredMetadata(video, *location, index);
    if (!stored)
        return fail(stored.error());
    // Only the returned copy is canonical; the file keeps the version and space it was written
    // with.
    if (*stored)
        return (*stored)->canonicalizedForCurrentVersion();
    auto sidecar = migrateLegacySidecarIfNeeded(video, *location, index);
    if (!sidecar)
        return fail(sidecar.error());
    if (*sidecar)
        return (*sidecar)->canonicalizedForCurrentVersion();
    // The comparison keeps one store from being migrated into itself, where removing the old entry
    // would remove the new one.
    if (auto legacy = storeLocation(StoreLayout::legacy, false); legacy && !(*legacy == *location)) {
        MetadataIndex legacyIndex = loadIndex(*legacy);
        auto old = loadStoredMetadata(video, *legacy, legacyIndex);
        if (!old)
            return fail(old.error());
        if (*old) {
            const RecordingMetadata converted = (*old)->canonicalizedForCurrentVersion();
            // save holds the same lock again, which the recursive mutex allows.
            if (auto saved = save(converted, video); !saved)
                return fail(saved.error());
            // Read again because save has worked on the legacy index meanwhile; writing back the
            // copy loaded above would undo that.
            MetadataIndex reread = loadIndex(*legacy);
            (void)deleteStoredMetadata(video, *legacy, reread);
            return converted;
        }
    }
    return std::nullopt;
}

// Needs the video in place, since it takes a bookmark of it. Replaces what was stored for the
// video and then clears the older places, so that one record remains.
std::expected<void, QString> save(const RecordingMetadata& metadata, const QUrl& video) {
    const auto turn = storeTurn();
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    MetadataIndex index = loadIndex(*location);
    const auto found = resolveEntry(video, index);
    MetadataIndexEntry entry;
    // Keeping the id makes a second save overwrite the same record file instead of leaving the
    // first one unnamed.
    entry.id = found ? index.entries[found->first].id : QUuid::createUuid();
    entry.lastKnownPath = normalizedPath(video);
    auto bookmark = videoBookmarkData(video);
    // Nothing has been written up to here, so a missing video leaves the earlier record untouched.
    if (!bookmark)
        return std::unexpected(bookmark.error());
    entry.bookmarkData = *bookmark;
    const RecordingMetadata current = metadata.canonicalizedForCurrentVersion();
    if (auto written = FileOperations::writeAtomically(metadataPath(entry, *location), current.encoded());
        !written)
        return std::unexpected(written.error().message);
    auto same = std::find_if(index.entries.begin(), index.entries.end(),
                             [&](const MetadataIndexEntry& e) { return e.id == entry.id; });
    // The whole entry is replaced, which also clears a stale mark.
    if (same != index.entries.end())
        *same = entry;
    else
        index.entries.push_back(entry);
    if (auto saved = saveIndex(index, *location); !saved)
        return saved;
    if (auto legacy = storeLocation(StoreLayout::legacy, false); legacy && !(*legacy == *location)) {
        // The new record may still name an audio copy in the legacy folder, so that file is kept
        // when the old record goes. The result is ignored: the unified entry is found first
        // anyway.
        MetadataIndex legacyIndex = loadIndex(*legacy);
        (void)deleteStoredMetadata(video, *legacy, legacyIndex, current.audioSourceURL);
    }
    return deleteLegacySidecarIfPresent(video);
}

// Returns the URL of the copy, which no record names yet. The caller has to put it into the
// metadata it saves, or the sweep removes the copy once it is old enough.
std::expected<QUrl, QString> storeAudioSource(const QUrl& source) {
    // Only finding the folder takes a turn: the copy, a whole movie, never touches the index, and
    // the clean-up keeps what is younger than a day, so saves need not wait for it.
    auto location = [] {
        const auto turn = storeTurn();
        return requiredStoreLocation();
    }();
    if (!location)
        return std::unexpected(location.error());
    // A source without a suffix gets `mov`.
    const QString suffix = QFileInfo(source.toLocalFile()).suffix();
    const QString destination =
        QDir(location->audioSources)
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                      (suffix.isEmpty() ? QStringLiteral("mov") : suffix));
    // QFile::copy refuses an existing destination, hence the fresh id in the name; copying one
    // source twice gives two files.
    if (!QFile::copy(source.toLocalFile(), destination))
        return std::unexpected(QStringLiteral("Cannot copy %1").arg(source.toLocalFile()));
    return QUrl::fromLocalFile(destination);
}

// Call it after the video has been moved: the new bookmark is taken from the file at `to`. The
// unified store is tried first, then the legacy one, then the sidecar, and the first that has a
// record settles it.
std::expected<void, QString> moveAssociation(const QUrl& from, const QUrl& to) {
    const auto turn = storeTurn();
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    const auto legacy = storeLocation(StoreLayout::legacy, false);
    const bool hasLegacy = legacy && !(*legacy == *location);
    MetadataIndex index = loadIndex(*location);
    // `from` no longer exists by now, but its normalized path still equals the one in the entry.
    if (const auto found = resolveEntry(from, index)) {
        MetadataIndexEntry moved;
        moved.id = index.entries[found->first].id;
        moved.lastKnownPath = normalizedPath(to);
        auto bookmark = videoBookmarkData(to);
        if (!bookmark)
            return std::unexpected(bookmark.error());
        moved.bookmarkData = *bookmark;
        // Only the entry changes. The record keeps its id and so its file, and nothing has to be
        // copied.
        index.entries[found->first] = moved;
        if (auto saved = saveIndex(index, *location); !saved)
            return saved;
        if (hasLegacy) {
            MetadataIndex legacyIndex = loadIndex(*legacy);
            (void)deleteStoredMetadata(from, *legacy, legacyIndex);
        }
        if (auto removed = deleteLegacySidecarIfPresent(from); !removed)
            return removed;
        return deleteLegacySidecarIfPresent(to);
    }
    if (hasLegacy) {
        MetadataIndex legacyIndex = loadIndex(*legacy);
        auto old = loadStoredMetadata(from, *legacy, legacyIndex);
        if (!old)
            return std::unexpected(old.error());
        if (*old) {
            // Writes the record into the unified store under the new path, in the current form.
            if (auto saved = save(**old, to); !saved)
                return saved;
            // save has cleared the legacy entry of `to` only, so that of `from` is removed here.
            // Its audio file stays, as the new record names it.
            MetadataIndex reread = loadIndex(*legacy);
            (void)deleteStoredMetadata(from, *legacy, reread, (*old)->audioSourceURL);
            if (auto removed = deleteLegacySidecarIfPresent(from); !removed)
                return removed;
            return deleteLegacySidecarIfPresent(to);
        }
    }
    auto sidecar = loadLegacySidecarMetadata(from);
    if (!sidecar)
        return std::unexpected(sidecar.error());
    // A video without any metadata has nothing to move, which is a success.
    if (!*sidecar)
        return {};
    if (auto saved = save(*withTrustedAudioSource(**sidecar), to); !saved)
        return saved;
    // Comes after the save, so a failed save leaves the sidecar to be found again. save has
    // already removed the one beside `to`.
    return deleteLegacySidecarIfPresent(from);
}

// Clears each place load would look in; a record left in one of them would come back with the next
// load. The video may already be gone, since its stored path is enough to find the entry.
std::expected<void, QString> deleteMetadata(const QUrl& video) {
    const auto turn = storeTurn();
    for (const StoreLocation& location : allStoreLocationsForMaintenance()) {
        MetadataIndex index = loadIndex(location);
        if (auto deleted = deleteStoredMetadata(video, location, index); !deleted)
            return deleted;
    }
    return deleteLegacySidecarIfPresent(video);
}

// Lists only stores that exist, the unified one first, and creates none. Were both layouts the
// same folder, it would be listed once, so the clean-up does not sweep it twice.
std::vector<StoreLocation> allStoreLocationsForMaintenance() {
    std::vector<StoreLocation> locations;
    if (auto unified = storeLocation(StoreLayout::unified, false))
        locations.push_back(*unified);
    if (auto legacy = storeLocation(StoreLayout::legacy, false);
        legacy && std::find(locations.begin(), locations.end(), *legacy) == locations.end())
        locations.push_back(*legacy);
    return locations;
}

QUrl legacySidecarURL(const QUrl& video) {
    const QFileInfo info(video.toLocalFile());
    // Only the last suffix is cut: for `clip.v2.mov` the name begins with `clip.v2`.
    return QUrl::fromLocalFile(
        QDir(info.path())
            .filePath(info.completeBaseName() + QStringLiteral(".zurivedizoduvu-recording.json")));
}

// No sidecar is an empty result, not an error. One that exists but cannot be read or decoded is an
// error, and it stays on disk.
std::expected<std::optional<RecordingMetadata>, QString> loadLegacySidecarMetadata(const QUrl& video) {
    const QString path = legacySidecarURL(video).toLocalFile();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(in.errorString());
    auto record = RecordingMetadata::decode(in.readAll());
    if (!record)
        return std::unexpected(record.error());
    return *record;
}

std::expected<void, QString> deleteLegacySidecarIfPresent(const QUrl& video) {
    QFile sidecar(legacySidecarURL(video).toLocalFile());
    if (sidecar.exists() && !sidecar.remove())
        return std::unexpected(sidecar.errorString());
    return {};
}

// Decides what becomes of one entry: `keep` holds it, refreshed or marked, and is empty when it
// should go. A missing video is first marked with the time and dropped only by a later sweep, so a
// volume that is briefly not mounted costs nothing.
CleanupDisposition cleanupDisposition(const MetadataIndexEntry& entry, const QDateTime& now) {
    // The bookmark goes before the path, so the entry follows a video that was renamed within its
    // folder.
    if (const auto resolved = resolveBookmarkedURL(entry.bookmarkData);
        resolved && QFileInfo::exists(resolved->toLocalFile()))
        return CleanupDisposition{refreshedEntry(entry, *resolved)};
    // The path exists but the bookmark led nowhere, as when the video was written anew under its
    // old name. The entry takes on the file now there.
    if (QFileInfo::exists(entry.lastKnownPath))
        return CleanupDisposition{refreshedEntry(entry, QUrl::fromLocalFile(entry.lastKnownPath))};
    const double at = referenceSeconds(now);
    if (!entry.staleSince) {
        MetadataIndexEntry marked = entry;
        marked.staleSince = at;
        return CleanupDisposition{marked};
    }
    // Measured from the first sweep that missed the video, not from its removal. A mark of 1000
    // with an interval of 500 would go at 1500 or later; if the video returns earlier, the mark is
    // cleared above.
    if (at - *entry.staleSince >= staleEntryInterval)
        return CleanupDisposition{std::nullopt};
    return CleanupDisposition{entry};
}

std::expected<void, QString> performOrphanCleanup(const QDateTime& now) {
    const auto turn = storeTurn();
    const std::vector<StoreLocation> all = allStoreLocationsForMaintenance();
    for (const StoreLocation& location : all) {
        bool readable = true;
        const MetadataIndex loaded = loadIndex(location, &readable);
        // The entries to keep are gathered apart, so the loaded index stays as it was for the
        // comparison below.
        MetadataIndex kept;
        std::vector<QString> doomed;
        for (const MetadataIndexEntry& entry : loaded.entries) {
            const QString file = metadataPath(entry, location);
            // Without its record the entry is useless and goes, whether or not the video exists.
            // Listing the file forces the index to be saved; removing what is not there has no
            // effect.
            if (!QFileInfo::exists(file)) {
                doomed.push_back(file);
                continue;
            }
            if (auto keep = cleanupDisposition(entry, now).keep)
                kept.entries.push_back(*keep);
            else
                doomed.push_back(file);
        }
        // The comparison also catches a new mark or a refreshed path, which must reach the disk
        // for the waiting period to advance. For an unreadable index both lists are empty, so the
        // bad file is not overwritten here.
        if (!(kept.entries == loaded.entries) || !doomed.empty()) {
            // Saved before any file goes: if it fails, each entry on disk still has its record,
            // and the sweep ends with the error.
            if (auto saved = saveIndex(kept, location); !saved)
                return saved;
            for (const QString& file : doomed)
                deleteMetadataFileAndAudioSource(file, location);
        }
        // An index that could not be read reads as empty: then nothing else goes either.
        if (readable)
            removeUnreferencedFiles(location, kept, all, now);
    }
    return {};
}

} // namespace RecordingMetadataStore

// Goes through a full load, so it can migrate an older record on the way, and it answers false for
// one that cannot be read.
bool RecordingMetadataStoreAccess::hasMetadata(const QUrl& recording) {
    return RecordingMetadataStore::load(recording).has_value();
}

std::expected<void, QString> RecordingMetadataStoreAccess::move(const QUrl& from, const QUrl& to) {
    return RecordingMetadataStore::moveAssociation(from, to);
}

std::expected<void, QString> RecordingMetadataStoreAccess::remove(const QUrl& recording) {
    return RecordingMetadataStore::deleteMetadata(recording);
}
