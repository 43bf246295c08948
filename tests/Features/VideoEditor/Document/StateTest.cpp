#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Platform/Foundation/BackgroundPool.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "support/FakeMediaFrameReader.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

MediaTime sec(double s) {
    return MediaTime::fromSeconds(s);
}

} // namespace

TEST(VideoEditorState, CreationFindsMetadataChoosesTheFileAndClampsTheTransition) {
    Opened o;
    const QUrl original = o.file(QStringLiteral("original.mov"));
    RecordingMetadata record;
    record.mouseSamples = {{0, 0.5, 0.5, true}};
    const QUrl kept = o.file(QStringLiteral("audio.mov"));
    record.audioSourceURL = kept;
    o.stored[original] = record;
    o.defaults.set(RecordingSettings::videoEditorZoomTransitionDuration.name(), 2.0);

    const auto doc = o.open(o.movie, original);
    EXPECT_EQ(o.lookedUp, (std::vector<QUrl>{o.movie, original}));
    EXPECT_TRUE(doc->hasMouseTrackingData());
    EXPECT_EQ(doc->assetURL(), kept);
    EXPECT_EQ(doc->zoomTransitionDuration(), 0.75);
    EXPECT_EQ(o.defaults.doubleValue(RecordingSettings::videoEditorZoomTransitionDuration.name()), 0.75);

    // The kept audio source deleted: the movie itself plays, with one warning.
    QFile::remove(kept.toLocalFile());
    o.stored[o.movie] = record;
    o.lookedUp.clear();
    const auto fallback = o.open(o.movie, o.movie);
    EXPECT_EQ(o.lookedUp.size(), 1u) << "the same file is looked up once";
    EXPECT_EQ(fallback->assetURL(), o.movie);
    EXPECT_EQ(o.playedFile, o.movie);
    EXPECT_EQ(o.log.entries(QStringLiteral("Recording audio source missing; previewing the movie")).size(),
              1u);

    // Rename through the document: the original follows when it was the same file.
    ASSERT_TRUE(fallback->renameFile(QStringLiteral(" Demo ")));
    EXPECT_EQ(fallback->filename(), QStringLiteral("Demo.mov"));
    EXPECT_EQ(fallback->originalURL(), fallback->sourceURL());
    EXPECT_EQ(fallback->fileSizeString(), QStringLiteral("100 KB"));
    EXPECT_EQ(fallback->renameFile(QStringLiteral("original")).error().code,
              VideoEditorFileInfo::RenameError::Code::nameTaken);

    fallback->setZoomTransitionDuration(0.75004);
    EXPECT_EQ(fallback->zoomTransitionDuration(), 0.75004);
    EXPECT_EQ(o.defaults.doubleValue(RecordingSettings::videoEditorZoomTransitionDuration.name()), 0.75);
    fallback->setZoomTransitionDuration(0.76);
    EXPECT_EQ(fallback->zoomTransitionDuration(), 0.75);
    o.defaults.remove(RecordingSettings::videoEditorZoomTransitionDuration.name());
    EXPECT_EQ(o.open(o.movie)->zoomTransitionDuration(), 0.4);
    EXPECT_EQ(o.defaults.doubleValue(RecordingSettings::videoEditorZoomTransitionDuration.name()), 0.4);
}

TEST(VideoEditorState, CameraPathsFollowTheMovieLengthOnceKnown) {
    Opened o;
    RecordingMetadata record;
    record.samplesPerSecond = 2;
    for (int i = 0; i <= 40; ++i)
        record.mouseSamples.push_back({i * 0.5, 0.2 + i * 0.01, 0.5, true});
    o.stored[o.movie] = record;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(sec(20), {1920, 1080}, {});
    const QUuid zoom = doc->addZoom(11);
    doc->updateZoom(zoom, {.duration = 8.0});
    ASSERT_FALSE(doc->autoFocusPaths().value(zoom).empty());
    EXPECT_GT(doc->autoFocusPaths().value(zoom).back().time, 12);

    // The movie turns out shorter than the cursor record: the same zoom's path is built again.
    doc->setMediaFacts(sec(12), {1920, 1080}, {});
    const AutoFocusCameraPath path = doc->autoFocusPaths().value(zoom);
    ASSERT_FALSE(path.empty());
    EXPECT_LE(path.back().time, 12);
}

TEST(VideoEditorState, EditsPublishTrackUnsavedChangesAndUndo) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(sec(10), {1920, 1080}, {VideoEditorAudioTrackRole::mixed()});
    EXPECT_FALSE(doc->hasUnsavedChanges());
    QSignalSpy unsaved(doc.get(), &VideoEditorState::hasUnsavedChangesChanged);

    // What has no snapshot never makes the document unsaved.
    doc->setBackgroundAlignment(ImageAlignment::topLeft);
    doc->setBackgroundAspectRatio(AspectRatioOption::square);
    doc->setZoomTransitionDuration(0.3);
    doc->setLeftSidebarVisible(true);
    doc->playback().seek(sec(4));
    EXPECT_FALSE(doc->hasUnsavedChanges());
    EXPECT_EQ(doc->exportStatusMessage(), QStringLiteral("Preparing..."));

    doc->setBackgroundPadding(10);
    EXPECT_TRUE(doc->hasUnsavedChanges());
    doc->setBackgroundPadding(0);
    EXPECT_FALSE(doc->hasUnsavedChanges()) << "changed back by hand";
    doc->setMuted(true);
    EXPECT_TRUE(o.player->isMuted());
    EXPECT_TRUE(doc->hasUnsavedChanges());
    doc->setBackgroundStyle(BackgroundStyle::SolidColor{Qt::green});
    const QUuid zoom = doc->addZoom(9.8);
    EXPECT_EQ(doc->zoomSegments().front().startTime, 8.8);
    doc->setTrimStart(sec(2), true);
    EXPECT_GT(unsaved.count(), 4);

    // Undo every edit: clean again without a save; mute and background come back too.
    while (doc->canUndo())
        doc->undo();
    EXPECT_FALSE(doc->hasUnsavedChanges());
    EXPECT_FALSE(doc->isMuted());
    EXPECT_FALSE(o.player->isMuted());
    EXPECT_TRUE(doc->backgroundStyle().isNone());
    EXPECT_TRUE(doc->zoomSegments().empty());
    for (int step = 0; step < 4; ++step) // padding 10, padding 0, mute, style
        doc->redo();
    EXPECT_EQ(doc->backgroundPadding(), 0);
    EXPECT_EQ(doc->backgroundStyle(), BackgroundStyle(BackgroundStyle::SolidColor{Qt::green}));
    EXPECT_TRUE(doc->isMuted());

    // Undo and redo of a wallpaper style load its picture again.
    const QUrl wallpaper = QUrl::fromLocalFile(QStringLiteral("/pictures/w.jpg"));
    doc->setBackgroundStyle(BackgroundStyle::Blurred{wallpaper});
    doc->setBackgroundStyle(BackgroundStyle{});
    doc->undo();
    EXPECT_EQ(o.pictureRequests, (std::vector<QUrl>{wallpaper, wallpaper}));

    doc->markAsSaved();
    EXPECT_FALSE(doc->hasUnsavedChanges());
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->canRedo());
    doc->setMuted(false);
    EXPECT_TRUE(doc->hasUnsavedChanges()) << "back to what it was before the save is a change";
    (void)zoom;
}

TEST(VideoEditorState, PlayheadTrimAndSilentMovies) {
    Opened o;
    const auto doc = o.open(o.movie);
    // Before the facts load (or when loading failed) the first mute change counts.
    doc->setMuted(true);
    EXPECT_TRUE(doc->hasUnsavedChanges());
    doc->setMuted(false);
    doc->setMediaFacts(sec(10), {1920, 1080}, {});
    doc->playback().seek(sec(8));
    doc->setTrimEnd(sec(6), true);
    EXPECT_EQ(doc->playbackState().currentTime(), sec(6));
    EXPECT_EQ(o.player->seeks.back(), sec(6));
    doc->undo();
    EXPECT_EQ(doc->trimEnd(), sec(10));
    EXPECT_EQ(doc->playbackState().currentTime(), sec(6)) << "undo leaves the playhead";

    // No audio track: mute and volumes are no edit of the export.
    doc->markAsSaved();
    doc->setMuted(true);
    ExportSettings settings = doc->exportSettings();
    settings.audioVolume = 0.2f;
    doc->updateExportSettings(settings);
    EXPECT_FALSE(doc->hasUnsavedChanges());
}

TEST(VideoEditorEstimate, SettingsUpdatesSyncTheSoundAndKeepTheNewestEstimate) {
    Opened o;
    // A real movie: the estimate encodes a sample of it.
    const QString path = o.home.filePath(QStringLiteral("real.mp4"));
    if (!makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3",
                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path},
                        60000, QProcess::SeparateChannels)
             .ok)
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    const auto doc = o.open(QUrl::fromLocalFile(path));
    using Role = VideoEditorAudioTrackRole;
    doc->setMediaFacts(sec(3), {320, 180}, {Role::systemAudio(), Role::microphone()});
    QSignalSpy estimates(doc.get(), &VideoEditorState::estimatedFileSizeChanged);

    ExportSettings settings;
    settings.audioMode = AudioExportMode::mute;
    doc->updateExportSettings(settings);
    EXPECT_TRUE(doc->isMuted());
    EXPECT_TRUE(o.player->isMuted());
    EXPECT_FALSE(o.player->gains);
    settings.audioMode = AudioExportMode::custom;
    settings.systemAudioVolume = 0.5f;
    settings.microphoneAudioVolume = 2.0f;
    doc->updateExportSettings(settings);
    EXPECT_FALSE(o.player->isMuted());
    ASSERT_TRUE(o.player->gains);
    EXPECT_EQ(o.player->gains->gains, (std::vector<AudioTrackGain>{{0, 0.5f}, {1, 2.0f}}));
    settings.quality = ExportQuality::medium;
    settings.dimensionPreset = ExportDimensionPreset::percent50;
    doc->updateExportSettings(settings);

    // Several requests in flight: only the newest one's result stands, the half size's, below
    // the estimate at the movie's own size that the earlier requests made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 60000));
    const qint64 newest = doc->estimatedFileSize();
    EXPECT_GT(newest, 0);
    EXPECT_LT(newest, doc->estimateBaseline());
    // Let every earlier request finish and deliver: none may overwrite the newest.
    BackgroundPool::pool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->estimatedFileSize(), newest);
    EXPECT_GE(estimates.count(), 1);
    EXPECT_TRUE(doc->hasUnsavedChanges());
}

// A drag's writes (up to 30 a second) are one request for an estimate: it starts once they rest,
// where each once started a sampling of the movie anew. The estimate shown is stale from the first.
TEST(VideoEditorEstimate, ABurstOfEditsStartsOneEstimateOnceTheyRest) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(sec(10), {1920, 1080}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 10000));
    int started = 0, published = 0;
    QObject::connect(doc.get(), &VideoEditorState::estimatedFileSizeChanged, doc.get(),
                     [&] { ++(doc->isEstimating() ? started : published); });
    const QUuid zoom = doc->addZoom(2);
    EXPECT_TRUE(doc->isEstimating());
    for (int i = 1; i <= 20; ++i)
        doc->updateZoom(zoom, {.zoomLevel = 2 + 0.05 * i});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 10000));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(published, 1);
}

// A frame strip that goes on until the test lets it.
class HeldFrameReader : public FakeMediaFrameReader {
public:
    std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                              const QSize& maximumSize) override {
        asked.release();
        go.acquire();
        go.release();
        return FakeMediaFrameReader::frameAt(path, seconds, maximumSize);
    }
    QSemaphore asked, go;
};

bool sampling() {
    const auto root = SharedRenderFolder::path();
    return root && QDirIterator(*root, {QStringLiteral("size-estimate-*")}, QDir::Dirs).hasNext();
}

// An opening's estimate samples the movie once the frame strip is done: the strip's decoder and
// the sample's encoder and decoder held at once were the peak of an opened editor's memory.
TEST(VideoEditorEstimate, TheSampleWaitsForTheFrameStrip) {
    Opened o;
    const QUrl movie = Opened::realMovie({320, 180}, 3);
    if (movie.isEmpty())
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    HeldFrameReader reader;
    o.frameReader = &reader;
    const auto doc = o.open(movie);
    doc->setMediaFacts(sec(3), {320, 180}, {});
    auto strip = doc->extractFrames();
    ASSERT_TRUE(doc->isExtractingFrames());
    ASSERT_TRUE(reader.asked.tryAcquire(1, 10000));
    // Several rests: an estimate not held back would have made its sample's folder.
    EXPECT_FALSE(QTest::qWaitFor(sampling, 8 * VideoEditorState::estimateRestMs));
    EXPECT_TRUE(doc->isEstimating());
    reader.go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isExtractingFrames(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 60000));
    EXPECT_GT(doc->estimatedFileSize(), 0);
}

TEST(VideoEditorState, RemoveAllIsOneStepThatBringsTheListBackInOrder) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(sec(30), {1920, 1080}, {});
    for (double t : {2, 8, 3})
        doc->addZoom(t);
    for (double t : {2, 10, 20})
        doc->addSpeed(t, t + 2, 2);
    const auto zooms = doc->zoomSegments();
    const auto speeds = doc->speedSegments();
    doc->selectSpeed(speeds[1].id);
    EXPECT_EQ(doc->selectedSpeedId(), speeds[1].id);

    doc->removeAllZooms();
    doc->removeAllSpeeds();
    EXPECT_TRUE(doc->zoomSegments().empty());
    EXPECT_TRUE(doc->speedSegments().empty());
    EXPECT_FALSE(doc->selectedZoomId());
    EXPECT_FALSE(doc->selectedSpeedId());
    doc->undo();
    EXPECT_EQ(doc->speedSegments(), speeds);
    doc->undo();
    EXPECT_EQ(doc->zoomSegments(), zooms);
    doc->redo();
    EXPECT_TRUE(doc->zoomSegments().empty());
}

TEST(VideoEditorState, AGestureStepIsAnnouncedWhenItCloses) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(sec(30), {1920, 1080}, {});
    const QUuid id = doc->addZoom(5);
    doc->markAsSaved();
    QSignalSpy undoState(doc.get(), &VideoEditorState::undoStateChanged);
    doc->beginUndoGroup();
    doc->updateZoom(id, {.startTime = 6});
    doc->updateZoom(id, {.startTime = 7});
    EXPECT_EQ(undoState.count(), 0);
    doc->endUndoGroup();
    EXPECT_EQ(undoState.count(), 1);
    EXPECT_TRUE(doc->canUndo());
    doc->undo();
    EXPECT_EQ(doc->zoomSegments().front().startTime, 4);
}
