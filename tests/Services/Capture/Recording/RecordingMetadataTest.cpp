#include "Services/Capture/Recording/RecordingMetadata.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Role = RecordingAudioSourceTrackRole;

RecordingMetadata sampleRecord() {
    RecordingMetadata m;
    m.captureSize = QSizeF(1280, 720);
    m.samplesPerSecond = 60;
    m.mouseSamples = {{0.0, 0.1, 0.2, true}, {0.5, 1.0, 0.0, false}};
    return m;
}

QByteArray json(const char* text) {
    return QByteArray(text);
}

TEST(RecordingMetadataFormat, OlderVersionsReadWithTheirDefaultsAndConvert) {
    struct Case {
        const char* name;
        QByteArray file;
        int version;
        RecordingCoordinateSpace space;
        double convertedY;
    };
    const Case cases[] = {
        {"version 1 without space", json(R"({"captureSize":[10,20],"samplesPerSecond":30,
            "mouseSamples":[{"time":0,"normalizedX":0.5,"normalizedY":0.25,"isInsideCapture":true}]})"),
         1, RecordingCoordinateSpace::bottomLeftNormalized, 0.75},
        {"version 3 without space", json(R"({"version":3,"captureSize":[10,20],"samplesPerSecond":30,
            "mouseSamples":[{"time":0,"normalizedX":0.5,"normalizedY":0.25,"isInsideCapture":true}]})"),
         3, RecordingCoordinateSpace::topLeftNormalized, 0.25},
        {"bottom-left above 1 clamps to 0",
         json(R"({"version":4,"coordinateSpace":"bottomLeftNormalized","captureSize":[1,1],
            "samplesPerSecond":30,"mouseSamples":[{"time":0,"normalizedX":0,"normalizedY":1.2,"isInsideCapture":false}]})"),
         4, RecordingCoordinateSpace::bottomLeftNormalized, 0.0},
        {"bottom-left below 0 clamps to 1", json(R"({"version":0,"captureSize":[1,1],"samplesPerSecond":30,
            "mouseSamples":[{"time":0,"normalizedX":0,"normalizedY":-0.5,"isInsideCapture":false}]})"),
         0, RecordingCoordinateSpace::bottomLeftNormalized, 1.0},
        {"top-left is never clamped",
         json(R"({"version":7,"coordinateSpace":"topLeftNormalized","captureSize":[1,1],
            "samplesPerSecond":30,"extra":true,"mouseSamples":[{"time":0,"normalizedX":0,"normalizedY":1.2,"isInsideCapture":false}]})"),
         7, RecordingCoordinateSpace::topLeftNormalized, 1.2},
    };
    for (const Case& c : cases) {
        auto record = RecordingMetadata::decode(c.file);
        ASSERT_TRUE(record) << c.name << ": " << record.error().toStdString();
        EXPECT_EQ(record->version, c.version) << c.name;
        EXPECT_EQ(record->coordinateSpace, c.space) << c.name;
        const RecordingMetadata converted = record->canonicalizedForCurrentVersion();
        EXPECT_EQ(converted.version, 5) << c.name;
        EXPECT_EQ(converted.coordinateSpace, RecordingCoordinateSpace::topLeftNormalized) << c.name;
        EXPECT_DOUBLE_EQ(converted.mouseSamples.front().normalizedY, c.convertedY) << c.name;
    }
}

TEST(RecordingMetadataFormat, BadFilesFailWhole) {
    const QByteArray bad[] = {
        json(R"({"samplesPerSecond":30,"mouseSamples":[]})"),                       // no size
        json(R"({"captureSize":[1,1],"samplesPerSecond":"30","mouseSamples":[]})"), // wrong type
        json(R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[{"time":0}]})"),
        json(R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[],"coordinateSpace":"centre"})"),
        json(
            R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[],"audioSourceTrackRoles":["speaker"]})"),
        json(
            R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[],"audioSourceTracks":[{"trackID":2,"role":"mic"}]})"),
        json("[1,2]"),
        json("{"),
        // Integers past Int32 are refused rather than read as 0 or cast out of range.
        json(R"({"captureSize":[1,1],"samplesPerSecond":2147483648,"mouseSamples":[]})"),
        json(R"({"version":1e30,"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[]})"),
        json(R"({"captureSize":[1,1],"samplesPerSecond":30.5,"mouseSamples":[]})"),
    };
    for (const QByteArray& file : bad)
        EXPECT_FALSE(RecordingMetadata::decode(file)) << file.toStdString();
    EXPECT_TRUE(
        RecordingMetadata::decode(json(R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[]})")));
}

TEST(RecordingMetadataFormat, RoundTripWritesOnlyWhatIsSetInSortedOrder) {
    RecordingMetadata plain = sampleRecord();
    const QByteArray text = plain.encoded();
    EXPECT_FALSE(text.contains("audioSource"));
    EXPECT_LT(text.indexOf("captureSize"), text.indexOf("coordinateSpace"));
    EXPECT_LT(text.indexOf("isInsideCapture"), text.indexOf("normalizedX"));
    EXPECT_EQ(RecordingMetadata::decode(text), plain);

    RecordingMetadata full = plain;
    full.audioSourceURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/source.mov"));
    full.audioSourceTrackRoles = RecordingAudioSourceTrackRoles::roles(true, true);
    full.audioSourceTracks = {{2, Role::systemAudio}, {3, Role::microphone}};
    const QByteArray fullText = full.encoded();
    EXPECT_TRUE(fullText.contains("file:///tmp/a%20b/source.mov"));
    EXPECT_LT(fullText.indexOf("audioSourceTrackRoles"), fullText.indexOf("audioSourceURL"));
    EXPECT_EQ(RecordingMetadata::decode(fullText), full);

    EXPECT_TRUE(RecordingAudioSourceTrackRoles::roles(false, false).empty());
    EXPECT_EQ(RecordingAudioSourceTrackRoles::roles(false, true), std::vector<Role>{Role::microphone});
}

struct Store {
    TempHome home;
    RecordingLogger logger;
    QString videos = home.filePath(QStringLiteral("Movies"));
    Store() { QDir().mkpath(videos); }
    QUrl video(const QString& name, const QByteArray& content = "movie") {
        const QString path = QDir(videos).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return QUrl::fromLocalFile(path);
    }
    RecordingMetadataStore::StoreLocation location() {
        return *RecordingMetadataStore::storeLocation(RecordingMetadataStore::StoreLayout::unified, true);
    }
    int entryFiles() { return int(QDir(location().entries).entryList(QDir::Files).size()); }
};

TEST(RecordingMetadataStore, SaveTwiceRenameSymlinkAndMissingRecord) {
    Store s;
    EXPECT_FALSE(RecordingMetadataStore::load(s.video(QStringLiteral("none.mp4"))));
    EXPECT_TRUE(QFileInfo(s.location().audioSources).isDir()); // made by the load

    const QUrl video = s.video(QStringLiteral("Recording 1.mp4"));
    RecordingMetadata record = sampleRecord();
    ASSERT_TRUE(RecordingMetadataStore::save(record, video));
    record.samplesPerSecond = 120;
    ASSERT_TRUE(RecordingMetadataStore::save(record, video));
    EXPECT_EQ(RecordingMetadataStore::loadIndex(s.location()).entries.size(), 1u);
    EXPECT_EQ(s.entryFiles(), 1);
    EXPECT_EQ(RecordingMetadataStore::load(video)->samplesPerSecond, 120);

    // A link to the video and the video itself are one entry.
    const QString link = QDir(s.videos).filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(video.toLocalFile(), link));
    EXPECT_TRUE(RecordingMetadataStore::load(QUrl::fromLocalFile(link)));

    // Renamed outside the application: found by its bookmark, and the entry follows.
    const QString renamed = QDir(s.videos).filePath(QStringLiteral("Renamed.mp4"));
    QFile::remove(link);
    ASSERT_TRUE(QFile::rename(video.toLocalFile(), renamed));
    ASSERT_TRUE(RecordingMetadataStore::load(QUrl::fromLocalFile(renamed)));
    EXPECT_EQ(RecordingMetadataStore::loadIndex(s.location()).entries.front().lastKnownPath,
              RecordingMetadataStore::normalizedPath(QUrl::fromLocalFile(renamed)));

    // The record file removed by hand: nothing found, and the entry goes.
    QFile::remove(QDir(s.location().entries).entryInfoList(QDir::Files).front().filePath());
    EXPECT_FALSE(RecordingMetadataStore::load(QUrl::fromLocalFile(renamed)));
    EXPECT_TRUE(RecordingMetadataStore::loadIndex(s.location()).entries.empty());

    // No file, no bookmark: the save fails and the index stays as it was.
    const QByteArray before = [&] {
        QFile f(s.location().index);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(RecordingMetadataStore::save(
        record, QUrl::fromLocalFile(QDir(s.videos).filePath(QStringLiteral("x.mp4")))));
    QFile after(s.location().index);
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), before);
}

TEST(RecordingMetadataStore, ABadIndexIsKeptBesideTheNewOne) {
    Store s;
    const QUrl first = s.video(QStringLiteral("a.mp4"));
    ASSERT_TRUE(RecordingMetadataStore::save(sampleRecord(), first));
    QFile index(s.location().index);
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("{ not json");
    index.close();
    const QUrl second = s.video(QStringLiteral("b.mp4"), "other movie");
    ASSERT_TRUE(RecordingMetadataStore::save(sampleRecord(), second));
    const QStringList kept = QDir(QFileInfo(s.location().index).path())
                                 .entryList({QStringLiteral("index.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile corrupt(QDir(QFileInfo(s.location().index).path()).filePath(kept.front()));
    corrupt.open(QIODevice::ReadOnly);
    EXPECT_EQ(corrupt.readAll(), QByteArray("{ not json"));
    EXPECT_EQ(s.logger.entriesWithPrefix(QStringLiteral("Failed to decode metadata index at ")).size(), 1u);
    EXPECT_TRUE(RecordingMetadataStore::load(second));
}

TEST(RecordingMetadataStore, AudioSourcesAreCopiesAndStoredRecordsComeBackConverted) {
    Store s;
    const QUrl plain = s.video(QStringLiteral("source"));
    const QUrl m4a = s.video(QStringLiteral("source.m4a"));
    auto copy = RecordingMetadataStore::storeAudioSource(plain);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->toLocalFile().endsWith(QStringLiteral(".mov")));
    EXPECT_TRUE(
        RecordingMetadataStore::storeAudioSource(m4a)->toLocalFile().endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFileInfo::exists(plain.toLocalFile()));

    // A bottom-left record written by an older version reads converted; its file stays as it was.
    const QUrl video = s.video(QStringLiteral("old.mp4"));
    RecordingMetadata old = sampleRecord();
    ASSERT_TRUE(RecordingMetadataStore::save(old, video));
    const QString file = QDir(s.location().entries).entryInfoList(QDir::Files).front().filePath();
    old.version = 2;
    old.coordinateSpace = RecordingCoordinateSpace::bottomLeftNormalized;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(old.encoded());
    f.close();
    const auto loaded = RecordingMetadataStore::load(video);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->version, 5);
    EXPECT_DOUBLE_EQ(loaded->mouseSamples.front().normalizedY, 0.8);
    QFile again(file);
    again.open(QIODevice::ReadOnly);
    EXPECT_TRUE(again.readAll().contains("bottomLeftNormalized"));
}

} // namespace
