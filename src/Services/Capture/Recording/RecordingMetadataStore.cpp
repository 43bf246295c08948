#include "RecordingMetadataStore.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace RecordingMetadataStore {

namespace {

void logStoreError(const QString& message) {
    logErrorMessage(DiagnosticLogCategory::recording, message,
                    LogContext{{QStringLiteral("logger"), QStringLiteral("RecordingMetadata")}});
}

QString metadataPath(const MetadataIndexEntry& entry, const StoreLocation& location) {
    return QDir(location.entries)
        .filePath(entry.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
}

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
    if (auto location = storeLocation(StoreLayout::unified, true, &error))
        return *location;
    return std::unexpected(error.isEmpty() ? QStringLiteral("The file doesn't exist.") : error);
}

bool isStoredAudioSource(const QUrl& url, const StoreLocation& location) {
    return normalizedPath(url).startsWith(normalizedPath(QUrl::fromLocalFile(location.audioSources)) +
                                          QLatin1Char('/'));
}

void deleteMetadataFileAndAudioSource(const QString& file, const StoreLocation& location,
                                      const std::optional<QUrl>& keepAudio = std::nullopt) {
    QFile in(file);
    if (in.open(QIODevice::ReadOnly))
        if (auto record = RecordingMetadata::decode(in.readAll()); record && record->audioSourceURL) {
            const QUrl audio = *record->audioSourceURL;
            if (isStoredAudioSource(audio, location) && QFileInfo::exists(audio.toLocalFile()) &&
                (!keepAudio || normalizedPath(*keepAudio) != normalizedPath(audio)))
                QFile::remove(audio.toLocalFile());
        }
    in.close();
    QFile::remove(file);
}

std::expected<std::optional<RecordingMetadata>, QString>
loadStoredMetadata(const QUrl& video, const StoreLocation& location, MetadataIndex& index) {
    const auto found = resolveEntry(video, index);
    if (!found)
        return std::nullopt;
    const auto& [i, refreshed] = *found;
    const QString file = metadataPath(index.entries[i], location);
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
    const MetadataIndexEntry entry = index.entries[found->first];
    index.entries.erase(index.entries.begin() + ptrdiff_t(found->first));
    if (auto saved = saveIndex(index, location); !saved)
        return saved;
    deleteMetadataFileAndAudioSource(metadataPath(entry, location), location, keepAudio);
    return {};
}

} // namespace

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

MetadataIndex loadIndex(const StoreLocation& location) {
    QFile file(location.index);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    MetadataIndex index;
    QString problem = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QString();
    if (problem.isEmpty() && !document.object().value(QStringLiteral("entries")).isArray())
        problem = QStringLiteral("no entries");
    for (const QJsonValue& v : document.object().value(QStringLiteral("entries")).toArray()) {
        if (!problem.isEmpty())
            break;
        const QJsonObject o = v.toObject();
        MetadataIndexEntry entry;
        entry.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
        entry.lastKnownPath = o.value(QStringLiteral("lastKnownPath")).toString();
        const auto bookmark =
            QByteArray::fromBase64Encoding(o.value(QStringLiteral("bookmarkData")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (entry.id.isNull() || !o.value(QStringLiteral("lastKnownPath")).isString() ||
            !o.value(QStringLiteral("bookmarkData")).isString() || !bookmark) {
            problem = QStringLiteral("an entry lacks its id, path or bookmark");
            break;
        }
        entry.bookmarkData = *bookmark;
        if (o.value(QStringLiteral("staleSince")).isDouble())
            entry.staleSince = o.value(QStringLiteral("staleSince")).toDouble();
        index.entries.push_back(entry);
    }
    if (!problem.isEmpty()) {
        // The next save would replace it with only its own entry: keep the bad file beside it.
        const QString kept = location.index + QStringLiteral(".corrupt-") +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        QFile::copy(location.index, kept);
        logStoreError(QStringLiteral("Failed to decode metadata index at %1: %2 (kept as %3)")
                          .arg(location.index, problem, QFileInfo(kept).fileName()));
        return {};
    }
    return index;
}

std::expected<void, QString> saveIndex(const MetadataIndex& index, const StoreLocation& location) {
    QJsonArray entries;
    for (const MetadataIndexEntry& e : index.entries) {
        QJsonObject o{{QStringLiteral("id"), e.id.toString(QUuid::WithoutBraces).toUpper()},
                      {QStringLiteral("lastKnownPath"), e.lastKnownPath},
                      {QStringLiteral("bookmarkData"), QString::fromLatin1(e.bookmarkData.toBase64())}};
        if (e.staleSince)
            o.insert(QStringLiteral("staleSince"), *e.staleSince);
        entries.append(o);
    }
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson(QJsonDocument::Indented);
    if (auto written = FileOperations::writeAtomically(location.index, json); !written)
        return std::unexpected(written.error().message);
    return {};
}

QString normalizedPath(const QUrl& url) {
    const QString path = QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    // A file that is not there: resolve its folder.
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(QFileInfo(path).fileName());
}

std::expected<QByteArray, QString> videoBookmarkData(const QUrl& video) {
    const QString path = normalizedPath(video);
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::unexpected(
            QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.")
                .arg(QFileInfo(path).fileName()));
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
    const quint64 device = o.value(QStringLiteral("device")).toString().toULongLong();
    const quint64 inode = o.value(QStringLiteral("inode")).toString().toULongLong();
    if (path.isEmpty() || inode == 0)
        return std::nullopt;
    auto same = [&](const QString& candidate) {
        struct stat info {};
        return ::stat(QFile::encodeName(candidate).constData(), &info) == 0 &&
               quint64(info.st_dev) == device && quint64(info.st_ino) == inode && S_ISREG(info.st_mode);
    };
    if (same(path))
        return QUrl::fromLocalFile(normalizedPath(QUrl::fromLocalFile(path)));
    QDirIterator it(QFileInfo(path).path(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (same(candidate))
            return QUrl::fromLocalFile(normalizedPath(QUrl::fromLocalFile(candidate)));
    }
    return std::nullopt;
}

std::optional<RecordingMetadata> load(const QUrl& video) {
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
    if (*stored)
        return (*stored)->canonicalizedForCurrentVersion();
    if (auto legacy = storeLocation(StoreLayout::legacy, false); legacy && !(*legacy == *location)) {
        MetadataIndex legacyIndex = loadIndex(*legacy);
        auto old = loadStoredMetadata(video, *legacy, legacyIndex);
        if (!old)
            return fail(old.error());
        if (*old) {
            const RecordingMetadata converted = (*old)->canonicalizedForCurrentVersion();
            if (auto saved = save(converted, video); !saved)
                return fail(saved.error());
            MetadataIndex reread = loadIndex(*legacy);
            (void)deleteStoredMetadata(video, *legacy, reread);
            return converted;
        }
    }
    return std::nullopt;
}

std::expected<void, QString> save(const RecordingMetadata& metadata, const QUrl& video) {
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    MetadataIndex index = loadIndex(*location);
    const auto found = resolveEntry(video, index);
    MetadataIndexEntry entry;
    entry.id = found ? index.entries[found->first].id : QUuid::createUuid();
    entry.lastKnownPath = normalizedPath(video);
    auto bookmark = videoBookmarkData(video);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    entry.bookmarkData = *bookmark;
    const RecordingMetadata current = metadata.canonicalizedForCurrentVersion();
    if (auto written = FileOperations::writeAtomically(metadataPath(entry, *location), current.encoded());
        !written)
        return std::unexpected(written.error().message);
    auto same = std::find_if(index.entries.begin(), index.entries.end(),
                             [&](const MetadataIndexEntry& e) { return e.id == entry.id; });
    if (same != index.entries.end())
        *same = entry;
    else
        index.entries.push_back(entry);
    if (auto saved = saveIndex(index, *location); !saved)
        return saved;
    if (auto legacy = storeLocation(StoreLayout::legacy, false); legacy && !(*legacy == *location)) {
        MetadataIndex legacyIndex = loadIndex(*legacy);
        (void)deleteStoredMetadata(video, *legacy, legacyIndex, current.audioSourceURL);
    }
    return {};
}

std::expected<QUrl, QString> storeAudioSource(const QUrl& source) {
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    const QString suffix = QFileInfo(source.toLocalFile()).suffix();
    const QString destination =
        QDir(location->audioSources)
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                      (suffix.isEmpty() ? QStringLiteral("mov") : suffix));
    if (!QFile::copy(source.toLocalFile(), destination))
        return std::unexpected(QStringLiteral("Cannot copy %1").arg(source.toLocalFile()));
    return QUrl::fromLocalFile(destination);
}

std::expected<void, QString> moveAssociation(const QUrl& from, const QUrl& to) {
    const auto record = load(from);
    if (!record)
        return {};
    if (auto saved = save(*record, to); !saved)
        return saved;
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    MetadataIndex index = loadIndex(*location);
    // The entry now found by the new path stays; an older one found by the old path goes.
    const auto kept = resolveEntry(to, index);
    const auto old = resolveEntry(from, index);
    if (old && (!kept || kept->first != old->first)) {
        const MetadataIndexEntry entry = index.entries[old->first];
        index.entries.erase(index.entries.begin() + ptrdiff_t(old->first));
        if (auto saved = saveIndex(index, *location); !saved)
            return saved;
        QFile::remove(metadataPath(entry, *location));
    }
    return {};
}

std::expected<void, QString> deleteMetadata(const QUrl& video) {
    auto location = requiredStoreLocation();
    if (!location)
        return std::unexpected(location.error());
    MetadataIndex index = loadIndex(*location);
    return deleteStoredMetadata(video, *location, index);
}

} // namespace RecordingMetadataStore

bool RecordingMetadataStoreAccess::hasMetadata(const QUrl& recording) {
    return RecordingMetadataStore::load(recording).has_value();
}

std::expected<void, QString> RecordingMetadataStoreAccess::move(const QUrl& from, const QUrl& to) {
    return RecordingMetadataStore::moveAssociation(from, to);
}

std::expected<void, QString> RecordingMetadataStoreAccess::remove(const QUrl& recording) {
    return RecordingMetadataStore::deleteMetadata(recording);
}
