/*
 * Exercises recording metadata from its JSON form up to the store that ties records to video
 * files. The format tests decode and encode in memory; the store and maintenance tests work on
 * real files below a temporary home, where an index links each video to a record file and, for
 * some, to a stored copy of its audio source. Data goes in through save or an older sidecar and
 * comes back through load, while performOrphanCleanup is handed its time as an argument, so a day
 * can pass without waiting. The last test runs that clean-up on a worker beside saves from the
 * main thread.
 */
#include "Services/Capture/Recording/RecordingMetadata.h"
#include "Services/Capture/Recording/RecordingMetadataCleanupScheduler.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using Role = RecordingAudioSourceTrackRole;

// Baseline record for the tests below. The fields of a sample are time, x, y and whether it lies
// inside the capture, so the first one has y = 0.2, the value that later conversion checks build
// on.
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

// Each row is decoded first, which must leave version and space as the file implies them, and only
// then converted. Without a stated space the version decides: 0 and 1 read as bottom-left, 3 as
// top-left. A missing version reads as 1.
TEST(RecordingMetadataFormat, OlderVersionsReadWithTheirDefaultsAndConvert) {
    struct Case {
        const char* name;
        QByteArray file;
        int version;
        RecordingCoordinateSpace space;
        double convertedY;
    };
    // Bottom-left values are flipped as 1 - y and then limited to 0..1: 0.25 becomes 0.75, 1.2
    // gives -0.2 and ends at 0, -0.5 gives 1.5 and ends at 1. Top-left values pass through
    // unchanged, even 1.2. The last row also shows that an unknown key and a version above 5 are
    // accepted, and that conversion brings version 7 to 5 as well.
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
        // Stops at the first row that fails to decode, because the checks below dereference the
        // result.
        ASSERT_TRUE(record) << c.name << ": " << record.error().toStdString();
        EXPECT_EQ(record->version, c.version) << c.name;
        EXPECT_EQ(record->coordinateSpace, c.space) << c.name;
        const RecordingMetadata converted = record->canonicalizedForCurrentVersion();
        EXPECT_EQ(converted.version, 5) << c.name;
        EXPECT_EQ(converted.coordinateSpace, RecordingCoordinateSpace::topLeftNormalized) << c.name;
        EXPECT_DOUBLE_EQ(converted.mouseSamples.front().normalizedY, c.convertedY) << c.name;
    }
}

// One bad field rejects the whole record; nothing is returned with a default in its place. That
// covers missing or mistyped fields, an incomplete mouse sample, unknown names for a space or
// role, and JSON that is not an object. The first number past Int32 is 2147483648, and a fraction
// such as 30.5 is refused rather than truncated.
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
    // The smallest valid record, from which most bad ones differ in one field. It shows that they
    // fail for that field and not for the version, space or audio keys they leave out.
    EXPECT_TRUE(
        RecordingMetadata::decode(json(R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[]})")));
}

TEST(RecordingMetadataFormat, RoundTripWritesOnlyWhatIsSetInSortedOrder) {
    RecordingMetadata plain = sampleRecord();
    // This text is looked at again further down, to show that an unknown frame rate leaves no key
    // behind.
    const QByteArray text = plain.encoded();
    EXPECT_FALSE(text.contains("audioSource"));
    // Sorted keys make the output the same for equal records. The order is checked by position, at
    // the top level here and inside a mouse sample on the next line.
    EXPECT_LT(text.indexOf("captureSize"), text.indexOf("coordinateSpace"));
    EXPECT_LT(text.indexOf("isInsideCapture"), text.indexOf("normalizedX"));
    EXPECT_EQ(RecordingMetadata::decode(text), plain);

    RecordingMetadata full = plain;
    full.audioSourceURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a b/source.mov"));
    full.audioSourceTrackRoles = RecordingAudioSourceTrackRoles::roles(true, true);
    full.audioSourceTracks = {{2, Role::systemAudio}, {3, Role::microphone}};
    const QByteArray fullText = full.encoded();
    // The URL is written in encoded form, so the space in the folder name becomes %20 and must
    // come back as a space for the round trip to match.
    EXPECT_TRUE(fullText.contains("file:///tmp/a%20b/source.mov"));
    EXPECT_LT(fullText.indexOf("audioSourceTrackRoles"), fullText.indexOf("audioSourceURL"));
    EXPECT_EQ(RecordingMetadata::decode(fullText), full);

    // The capture rate is written when known; one that is not a plausible rate reads as unknown.
    RecordingMetadata rated = plain;
    rated.framesPerSecond = 60;
    EXPECT_EQ(RecordingMetadata::decode(rated.encoded()), rated);
    EXPECT_FALSE(text.contains("framesPerSecond"));
    // Unlike samplesPerSecond, a bad framesPerSecond does not fail the record: the string, zero,
    // fraction, oversized and negative values all read as 0, which stands for unknown. A reader of
    // this field has to handle 0 before dividing by it.
    for (const char* rate : {"\"60\"", "0", "29.97", "100000", "-30"}) {
        const auto read = RecordingMetadata::decode(
            QByteArray(R"({"captureSize":[1,1],"samplesPerSecond":30,"mouseSamples":[],"framesPerSecond":)") +
            rate + "}");
        ASSERT_TRUE(read) << rate;
        EXPECT_EQ(read->framesPerSecond, 0) << rate;
    }

    // The first argument stands for system audio and the second for the microphone; with neither,
    // the list is empty rather than holding a placeholder.
    EXPECT_TRUE(RecordingAudioSourceTrackRoles::roles(false, false).empty());
    EXPECT_EQ(RecordingAudioSourceTrackRoles::roles(false, true), std::vector<Role>{Role::microphone});
}

// Fixture that gives a test its own home and movie folder. The member order matters: videos is
// initialised from home, so home has to be declared before it, and the constructor then creates
// the folder that video() writes into.
struct Store {
    TempHome home;
    RecordingLogger logger;
    QString videos = home.filePath(QStringLiteral("Movies"));
    Store() { QDir().mkpath(videos); }
    // Creates the file, or overwrites one of the same name, and returns its URL. The store
    // identifies real files, so a video has to exist on disk before a record can be saved for it.
    QUrl video(const QString& name, const QByteArray& content = "movie") {
        const QString path = QDir(videos).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return QUrl::fromLocalFile(path);
    }
    // Asks for the location again on each call and dereferences the result without a check, so it
    // suits tests where the unified store can be located.
    RecordingMetadataStore::StoreLocation location() {
        return *RecordingMetadataStore::storeLocation(RecordingMetadataStore::StoreLayout::unified, true);
    }
    // Counts record files on disk independently of the index, which lets a test notice a record
    // left behind after its entry has gone, or the reverse.
    int entryFiles() { return int(QDir(location().entries).entryList(QDir::Files).size()); }
};

// Follows one video through its life in the store. The steps build on each other: the rename needs
// the saved entry, and the removed record file belongs to the renamed video.
TEST(RecordingMetadataStore, SaveTwiceRenameSymlinkAndMissingRecord) {
    Store s;
    EXPECT_FALSE(RecordingMetadataStore::load(s.video(QStringLiteral("none.mp4"))));
    EXPECT_TRUE(QFileInfo(s.location().audioSources).isDir()); // made by the load

    const QUrl video = s.video(QStringLiteral("Recording 1.mp4"));
    RecordingMetadata record = sampleRecord();
    ASSERT_TRUE(RecordingMetadataStore::save(record, video));
    record.samplesPerSecond = 120;
    ASSERT_TRUE(RecordingMetadataStore::save(record, video));
    // The second save replaces the first: one entry, one record file, and the later 120 in place
    // of 60.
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
    // A load can write as well as read: finding the video under its new name also updates the path
    // in the index.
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

// A save has to write an index, so it cannot leave the unreadable one in place. It sets the old
// bytes aside under a name starting with index.json.corrupt- and then starts a new index, in which
// the second video can be found.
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
    // One save reports the broken index one time, even though saving may need the index more than
    // once.
    EXPECT_EQ(s.logger.entriesWithPrefix(QStringLiteral("Failed to decode metadata index at ")).size(), 1u);
    EXPECT_TRUE(RecordingMetadataStore::load(second));
}

// The clean-up sweep meets an unreadable index at each launch and every half hour: it keeps one copy
// of it and says so once, and leaves the index in place.
TEST(RecordingMetadataStore, SweepsOverABadIndexKeepOneCopy) {
    Store s;
    ASSERT_TRUE(RecordingMetadataStore::save(sampleRecord(), s.video(QStringLiteral("a.mp4"))));
    QFile index(s.location().index);
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("{ not json");
    index.close();
    // Two sweeps half an hour apart. The second finds the same broken index and must add neither
    // another copy nor another log line; the return value does not matter here.
    for (int sweep = 0; sweep < 2; ++sweep)
        (void)RecordingMetadataStore::performOrphanCleanup(
            QDateTime::currentDateTimeUtc().addSecs(sweep * 1800));
    const QDir folder(QFileInfo(s.location().index).path());
    EXPECT_EQ(folder.entryList({QStringLiteral("index.json.corrupt-*")}, QDir::Files).size(), 1);
    EXPECT_EQ(s.logger.entriesWithPrefix(QStringLiteral("Failed to decode metadata index at ")).size(), 1u);
    // Opening by path again reads whatever file now has that name, so a replaced index would show
    // up as different content.
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), QByteArray("{ not json"));
}

// Covers two ways in which the store leaves its input alone: an audio source is copied rather than
// moved, and an older record is converted on reading without being rewritten. A source without a
// suffix is stored as .mov, while .m4a is kept.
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
    // Saving first creates the index entry and the record file. The older content is then written
    // straight over that file, so that load finds it through a valid entry. The stored audio
    // copies lie in another folder, which makes the first file in entries the record.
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
    // The first sample's 0.2 was relabelled as bottom-left, so the flip gives 1 - 0.2 = 0.8.
    EXPECT_DOUBLE_EQ(loaded->mouseSamples.front().normalizedY, 0.8);
    QFile again(file);
    again.open(QIODevice::ReadOnly);
    EXPECT_TRUE(again.readAll().contains("bottomLeftNormalized"));
}

// Seconds since 2001-01-01 UTC, as the index stores its marks.
double referenceSeconds(const QDateTime& t) {
    // Dividing by 1000.0 keeps the milliseconds: 978,307,201,500 ms since 1970 gives 1.5.
    return double(t.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

// A file put in place of another that still exists gets a different inode, so an unchanged number
// shows the index was not replaced. The struct starts zeroed, and a failed stat therefore returns
// 0 rather than a random value.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

// Sets the modification time that the sweep compares with its one-day limit. Qt needs the file
// open for this, and ReadWrite without Truncate keeps its content. A failed ASSERT leaves this
// helper but not the test that called it.
void age(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Drives one store through sweeps at 0, 3600, 86399 and 86400 seconds. Each sweep starts from the
// index the previous one left, so their order cannot be changed.
TEST(RecordingMetadataMaintenance, VanishedVideosAreMarkedThenRemovedWhileFoundOnesAreFollowed) {
    Store s;
    namespace M = RecordingMetadataStore;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QUrl gone = s.video(QStringLiteral("gone.mp4"), "gone");
    const QUrl back = s.video(QStringLiteral("back.mp4"), "back");
    const QUrl renamed = s.video(QStringLiteral("before.mp4"), "renamed");
    RecordingMetadata withAudio = sampleRecord();
    withAudio.audioSourceURL = *M::storeAudioSource(s.video(QStringLiteral("two-tracks.mov")));
    ASSERT_TRUE(M::save(withAudio, gone));
    ASSERT_TRUE(M::save(sampleRecord(), back));
    ASSERT_TRUE(M::save(sampleRecord(), renamed));
    // An entry whose record file was removed by hand goes whether or not its video exists.
    const QUrl lost = s.video(QStringLiteral("lost.mp4"));
    ASSERT_TRUE(M::save(sampleRecord(), lost));
    // Relies on a new entry being added at the end of the index. The id is needed because the
    // record file is named after it, in upper case and without braces.
    const auto lostEntry = M::loadIndex(s.location()).entries.back();
    QFile::remove(
        QDir(s.location().entries).filePath(lostEntry.id.toString(QUuid::WithoutBraces).toUpper() + ".json"));

    QFile::remove(gone.toLocalFile());
    // Parked outside the movie folder, so the sweep does not find the video and marks it, while
    // the rename within the folder further down is followed.
    const QString parked = s.home.filePath(QStringLiteral("parked.mp4"));
    ASSERT_TRUE(QFile::rename(back.toLocalFile(), parked));
    const QString after = QDir(s.videos).filePath(QStringLiteral("after.mp4"));
    ASSERT_TRUE(QFile::rename(renamed.toLocalFile(), after));

    // Reads the index anew on each call, so the answer reflects the latest sweep. It matches on
    // the last known file name, which is why a followed rename is looked up as after.mp4.
    auto entryFor = [&](const QString& name) -> std::optional<M::MetadataIndexEntry> {
        for (const auto& e : M::loadIndex(s.location()).entries)
            if (QFileInfo(e.lastKnownPath).fileName() == name)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(M::performOrphanCleanup(now));
    // Four entries were saved and only the one without a record file is dropped at once; missing
    // videos are marked first and keep their entries for now.
    EXPECT_EQ(M::loadIndex(s.location()).entries.size(), 3u);
    EXPECT_DOUBLE_EQ(entryFor(QStringLiteral("gone.mp4"))->staleSince.value_or(0), referenceSeconds(now));
    EXPECT_TRUE(entryFor(QStringLiteral("back.mp4"))->staleSince);
    ASSERT_TRUE(entryFor(QStringLiteral("after.mp4"))); // the rename in the folder is followed
    EXPECT_FALSE(entryFor(QStringLiteral("after.mp4"))->staleSince);

    // An hour later nothing changed: the index is not even rewritten.
    const ino_t written = inodeOf(s.location().index);
    // The mark must keep the time of the first sweep that missed the video. If each sweep renewed
    // it, the day would start again every time and the entry would never expire.
    ASSERT_TRUE(M::performOrphanCleanup(now.addSecs(3600)));
    EXPECT_EQ(inodeOf(s.location().index), written);

    // Restored before the deadline: the mark goes.
    ASSERT_TRUE(QFile::rename(parked, back.toLocalFile()));
    ASSERT_TRUE(M::performOrphanCleanup(now.addSecs(86399)));
    EXPECT_FALSE(entryFor(QStringLiteral("back.mp4"))->staleSince);
    // At 86,399 seconds the mark is one second short of a day, so the entry stays; at 86,400 it
    // goes, which makes the limit inclusive.
    EXPECT_TRUE(entryFor(QStringLiteral("gone.mp4")));

    // A day after the mark the entry goes with its record file and its stored audio source.
    ASSERT_TRUE(M::performOrphanCleanup(now.addSecs(86400)));
    EXPECT_FALSE(entryFor(QStringLiteral("gone.mp4")));
    // The record files of back.mp4 and after.mp4 remain.
    EXPECT_EQ(s.entryFiles(), 2);
    EXPECT_FALSE(QFileInfo::exists(withAudio.audioSourceURL->toLocalFile()));
    EXPECT_TRUE(M::load(back));
}

// A file in the store goes only if no entry refers to it and it is more than a day old. Age alone
// is not enough, since the audio source in use is made just as old, and neither is a missing
// reference, since newCopy has none but is fresh.
TEST(RecordingMetadataMaintenance, UnreferencedRecordsAndCopiesGoOnceOlderThanADay) {
    Store s;
    namespace M = RecordingMetadataStore;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QUrl kept = s.video(QStringLiteral("kept.mp4"));
    RecordingMetadata named = sampleRecord();
    named.audioSourceURL = *M::storeAudioSource(s.video(QStringLiteral("a.mov")));
    ASSERT_TRUE(M::save(named, kept));
    // What a crash between storing the copy and saving its record leaves, old and new.
    const QString oldCopy = M::storeAudioSource(s.video(QStringLiteral("b.mov")))->toLocalFile();
    const QString newCopy = M::storeAudioSource(s.video(QStringLiteral("c.mov")))->toLocalFile();
    const QString oldRecord =
        QDir(s.location().entries).filePath(QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427.json"));
    writeTestFile(oldRecord, sampleRecord().encoded());
    // Two days back puts these files clearly past the limit. The copy made for c.mov is left out
    // here and aged only for the second sweep.
    for (const QString& file : {oldCopy, oldRecord, named.audioSourceURL->toLocalFile()})
        age(file, now.addDays(-2));

    ASSERT_TRUE(M::performOrphanCleanup(now));
    EXPECT_FALSE(QFileInfo::exists(oldCopy));
    EXPECT_FALSE(QFileInfo::exists(oldRecord));
    EXPECT_TRUE(QFileInfo::exists(newCopy));
    EXPECT_TRUE(QFileInfo::exists(named.audioSourceURL->toLocalFile()));
    EXPECT_EQ(M::load(kept)->audioSourceURL, named.audioSourceURL);

    // An index that cannot be read names nothing for sure: nothing is removed.
    writeTestFile(s.location().index, "{ broken");
    // With a readable index this copy would now qualify for removal, being both old and
    // unreferenced. That it survives is due to the broken index alone, and the sweep still reports
    // success.
    age(newCopy, now.addDays(-2));
    ASSERT_TRUE(M::performOrphanCleanup(now));
    EXPECT_TRUE(QFileInfo::exists(newCopy));
    EXPECT_EQ(s.entryFiles(), 1);
}

// The video is moved on disk first and the store is told afterwards, so moveAssociation has to
// work when nothing exists at the old path any more.
TEST(RecordingMetadataMaintenance, MovesKeepTheEntryAndDeletesWorkAfterTheVideoIsGone) {
    Store s;
    namespace M = RecordingMetadataStore;
    const QUrl from = s.video(QStringLiteral("clip.mov"));
    ASSERT_TRUE(M::save(sampleRecord(), from));
    const QUuid id = M::loadIndex(s.location()).entries.front().id;
    writeTestFile(M::legacySidecarURL(from).toLocalFile(), sampleRecord().encoded());
    QDir().mkpath(s.home.filePath(QStringLiteral("Saved")));
    const QUrl to = QUrl::fromLocalFile(s.home.filePath(QStringLiteral("Saved/clip.mov")));
    ASSERT_TRUE(QFile::rename(from.toLocalFile(), to.toLocalFile()));
    // A second sidecar at the destination. Both must be gone after the move, as the video already
    // has a stored record and a leftover sidecar could later be taken for the metadata of another
    // video with the same base name.
    writeTestFile(M::legacySidecarURL(to).toLocalFile(), sampleRecord().encoded());

    ASSERT_TRUE(M::moveAssociation(from, to));
    const auto entries = M::loadIndex(s.location()).entries;
    ASSERT_EQ(entries.size(), 1u);
    // The same id shows that the entry itself was carried over, rather than dropped and created
    // again under the new path.
    EXPECT_EQ(entries.front().id, id);
    EXPECT_EQ(entries.front().lastKnownPath, M::normalizedPath(to));
    EXPECT_FALSE(QFileInfo::exists(M::legacySidecarURL(from).toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(M::legacySidecarURL(to).toLocalFile()));
    EXPECT_EQ(s.entryFiles(), 1);

    // clip.mov and clip.mp4 share one sidecar name.
    EXPECT_EQ(M::legacySidecarURL(to),
              M::legacySidecarURL(QUrl::fromLocalFile(s.home.filePath("Saved/clip.mp4"))));

    QFile::remove(to.toLocalFile());
    // The file is already gone, so the entry has to be found by its path. Entry and record file
    // are removed together.
    ASSERT_TRUE(M::deleteMetadata(to));
    EXPECT_TRUE(M::loadIndex(s.location()).entries.empty());
    EXPECT_EQ(s.entryFiles(), 0);
}

// The first load of a video that has just a sidecar moves the record into the store, converted,
// and removes the sidecar. Later loads then depend on the store alone.
TEST(RecordingMetadataMaintenance, SidecarsMigrateOnceAndNameNoOutsideAudioSource) {
    Store s;
    namespace M = RecordingMetadataStore;
    const QByteArray version1 = R"({"captureSize":[10,20],"samplesPerSecond":30,
        "mouseSamples":[{"time":0,"normalizedX":0.5,"normalizedY":0.25,"isInsideCapture":true},
                        {"time":1,"normalizedX":0.5,"normalizedY":0.5,"isInsideCapture":true}]})";
    const QUrl old = s.video(QStringLiteral("old.mov"));
    writeTestFile(M::legacySidecarURL(old).toLocalFile(), version1);
    const auto loaded = M::load(old);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->version, 5);
    // The text names no version and so counts as version 1, bottom-left: 0.25 becomes 0.75.
    EXPECT_DOUBLE_EQ(loaded->mouseSamples.front().normalizedY, 0.75);
    EXPECT_FALSE(QFileInfo::exists(M::legacySidecarURL(old).toLocalFile()));
    EXPECT_EQ(M::loadIndex(s.location()).entries.size(), 1u);
    EXPECT_EQ(M::load(old), loaded); // from the store now

    // A sidecar that came with a downloaded video names a file of its choosing.
    struct Case {
        const char* name;
        QString audio;
        bool kept;
    };
    const QString stored = M::storeAudioSource(s.video(QStringLiteral("src.mov")))->toString();
    // The second path begins with the store's own audio folder but climbs out of it again, so
    // comparing the start of the text would not be enough to refuse it. The third is a copy the
    // store made itself and is kept.
    const Case cases[] = {
        {"hostile.mov", QStringLiteral("file:///etc/passwd"), false},
        {"climbing.mov",
         QUrl::fromLocalFile(s.location().audioSources + "/../../../../secret.mov").toString(), false},
        {"ours.mov", stored, true},
    };
    for (const Case& c : cases) {
        RecordingMetadata record = sampleRecord();
        record.audioSourceURL = QUrl(c.audio);
        record.audioSourceTrackRoles = {Role::systemAudio};
        record.audioSourceTracks = {{1, Role::systemAudio}};
        const QUrl video = s.video(QLatin1String(c.name));
        writeTestFile(M::legacySidecarURL(video).toLocalFile(), record.encoded());
        const auto migrated = M::load(video);
        ASSERT_TRUE(migrated) << c.name;
        EXPECT_EQ(migrated->audioSourceURL.has_value(), c.kept) << c.name;
        // The tracks describe the audio file and go with it when its URL is dropped. The rest of
        // the record survives, as the mouse samples show.
        EXPECT_EQ(migrated->audioSourceTracks.empty(), !c.kept) << c.name;
        EXPECT_EQ(migrated->mouseSamples, sampleRecord().mouseSamples) << c.name;
        // This load reads the stored record, which shows that the URL was dropped before saving
        // and not just from the first result.
        EXPECT_EQ(M::load(video)->audioSourceURL.has_value(), c.kept) << c.name;
        EXPECT_FALSE(QFileInfo::exists(M::legacySidecarURL(video).toLocalFile())) << c.name;
    }

    // A sidecar of a video known only through it moves to the new name as a stored record.
    const QUrl from = s.video(QStringLiteral("side.mov"));
    writeTestFile(M::legacySidecarURL(from).toLocalFile(), version1);
    const QUrl to = s.video(QStringLiteral("side-renamed.mov"));
    // Nothing has loaded side.mov, so the index has no entry for it yet. The move has to read the
    // sidecar, convert it and store it under the new name in one go.
    ASSERT_TRUE(M::moveAssociation(from, to));
    EXPECT_FALSE(QFileInfo::exists(M::legacySidecarURL(from).toLocalFile()));
    EXPECT_EQ(M::load(to)->version, 5);
}

// The scheduled clean-up runs on a worker; the main thread's saves meanwhile take turns with it,
// so none of them is lost to an index written back from before it.
TEST(RecordingMetadataMaintenance, TheScheduledCleanupRunsOffTheMainThreadBesideSaves) {
    Store s;
    namespace M = RecordingMetadataStore;
    std::vector<QUrl> videos;
    for (int i = 0; i < 40; ++i)
        videos.push_back(s.video(QStringLiteral("r%1.mp4").arg(i)));
    const std::thread::id main = std::this_thread::get_id();
    // Atomic because the worker writes these while the main thread is running. They are declared
    // before the scheduler's scope, as its callback holds references to them.
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> runs{0};
    {
        RecordingMetadataCleanupScheduler scheduler([&](const QDateTime& now) {
            ranOnMain = ranOnMain || std::this_thread::get_id() == main;
            // Forty sweeps in one run stretch the time in which they overlap with the forty saves.
            // A failed ASSERT returns from the callback before the count goes up, so the check on
            // runs fails as well.
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(M::performOrphanCleanup(now));
            ++runs;
        });
        scheduler.start();
        for (const QUrl& video : videos)
            ASSERT_TRUE(M::save(sampleRecord(), video));
        scheduler.stop(); // waits for the clean-up under way
        EXPECT_FALSE(scheduler.isRunning());
    }
    // Starting the scheduler leads to one run, without waiting for the next interval.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ranOnMain);
    // If a sweep read 10 entries, a save added an eleventh and the sweep then wrote its 10 back,
    // the count would fall short here. The loads that follow also confirm that each entry still
    // leads to its record.
    EXPECT_EQ(M::loadIndex(s.location()).entries.size(), videos.size());
    for (const QUrl& video : videos)
        EXPECT_TRUE(M::load(video)) << video.toLocalFile().toStdString();
}

} // namespace
