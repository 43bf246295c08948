#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Document/VideoEditorDraftStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

MediaTime draftSeconds(double s) {
    return MediaTime::fromSeconds(s);
}

// Muting as the audio menu does: the export's choice, the preview's flag following it.
void muteAsTheMenuDoes(VideoEditorState& doc) {
    ExportSettings settings = doc.exportSettings();
    settings.muteAllAudioVolumes();
    settings.audioMode = AudioExportMode::mute;
    doc.updateExportSettings(settings);
}

// An edited document kept, read back and given to a new document of the same movie: the same
// savable state (mute as the export's audio choice too), unsaved, and one undo step takes it all
// back out. A disabled speed segment over an enabled one keeps its place and length.
TEST(VideoEditorDraft, AnEditKeptAndGivenBackIsTheSameUnsavedEdit) {
    Opened o;
    const std::vector<VideoEditorAudioTrackRole> sound{VideoEditorAudioTrackRole::mixed()};
    const auto edited = o.open(o.movie);
    edited->setMediaFacts(draftSeconds(10), {1920, 1080}, sound);
    edited->setTrimStart(draftSeconds(1.5), true);
    edited->setTrimEnd(draftSeconds(8), true);
    const QUuid zoom = edited->addZoom(4);
    edited->updateZoom(zoom, {3.0, 2.5, 2.0, QPointF(0.25, 0.75), ZoomType::manual, 0.3, 0.1, true});
    // Switched off, then an enabled one laid over it; a removal undone puts the off one last.
    const auto off = edited->addSpeed(3, 5, 2);
    ASSERT_TRUE(off);
    edited->toggleSpeedEnabled(*off);
    ASSERT_TRUE(edited->addSpeed(2, 4, 0.5));
    edited->removeSpeed(*off);
    edited->undo();
    ASSERT_EQ(edited->speedSegments().size(), 2u);
    ASSERT_FALSE(edited->speedSegments()[1].isEnabled);
    muteAsTheMenuDoes(*edited);
    edited->setBackground(BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::bluePurple}), 24);
    edited->setBackgroundShadowIntensity(0.4);
    edited->setBackgroundCornerRadius(12);
    ASSERT_TRUE(edited->hasUnsavedChanges());
    ASSERT_TRUE(edited->isMuted());

    const auto draft = VideoEditorDraft::of(*edited);
    ASSERT_TRUE(draft);
    VideoEditorDraftStore store(o.home.filePath(QStringLiteral("Drafts/Video")));
    ASSERT_TRUE(store.keep(*draft));
    const auto found = store.collect();
    ASSERT_EQ(found.drafts.size(), 1);
    ASSERT_TRUE(found.setAside.isEmpty());

    const auto reopened = o.open(o.movie);
    reopened->setMediaFacts(draftSeconds(10), {1920, 1080}, sound);
    found.drafts[0].applyTo(*reopened);
    EXPECT_TRUE(reopened->hasUnsavedChanges());
    EXPECT_EQ(reopened->trimStart(), edited->trimStart());
    EXPECT_EQ(reopened->trimEnd(), edited->trimEnd());
    EXPECT_TRUE(reopened->isMuted());
    EXPECT_EQ(reopened->exportSettings().audioMode, AudioExportMode::mute) << "the menu shows Keep Original";
    EXPECT_FALSE(reopened->exportJob().exportSettings.shouldIncludeAudio()) << "the export keeps the sound";
    EXPECT_TRUE(o.player->isMuted());
    const auto sameValues = [](auto segments, const auto& as) {
        for (size_t i = 0; i < segments.size() && i < as.size(); ++i)
            segments[i].id = as[i].id; // new segments, of the same values
        return segments;
    };
    EXPECT_EQ(sameValues(reopened->zoomSegments(), edited->zoomSegments()), edited->zoomSegments());
    EXPECT_EQ(sameValues(reopened->speedSegments(), edited->speedSegments()), edited->speedSegments());
    EXPECT_EQ(reopened->backgroundStyle(), edited->backgroundStyle());
    EXPECT_EQ(reopened->backgroundPadding(), 24);
    EXPECT_EQ(reopened->backgroundShadowIntensity(), 0.4);
    EXPECT_EQ(reopened->backgroundCornerRadius(), 12);
    EXPECT_TRUE(reopened->timeline().inconsistency().isEmpty())
        << reopened->timeline().inconsistency().toStdString();
    reopened->undo();
    EXPECT_FALSE(reopened->hasUnsavedChanges()) << "the draft came back as one step";
    EXPECT_EQ(reopened->exportSettings().audioMode, AudioExportMode::keep);
    EXPECT_FALSE(reopened->isMuted());
    store.remove(draft->sourcePath);
    EXPECT_TRUE(store.collect().drafts.isEmpty());
}

// A GIF's one kind of change, its output size, is kept and given back unsaved at once (no length to
// wait for); its choice of size put back by hand is no change. A kept size that is no size goes
// aside whole.
TEST(VideoEditorDraft, AGIFsOutputSizeIsKeptAndGivenBack) {
    Opened o;
    const QUrl gif = o.file(QStringLiteral("anim.gif"), Opened::paddedGIF(4000));
    const auto edited = o.open(gif);
    ExportSettings resized = edited->exportSettings();
    resized.dimensionPreset = ExportDimensionPreset::custom;
    resized.customWidth = 300;
    resized.customHeight = 200;
    resized.aspectRatioLocked = false;
    edited->updateExportSettings(resized);
    ASSERT_TRUE(edited->hasUnsavedChanges());

    const auto draft = VideoEditorDraft::of(*edited);
    ASSERT_TRUE(draft) << "no draft of a GIF";
    const QString root = o.home.filePath(QStringLiteral("Drafts/Video"));
    VideoEditorDraftStore store(root);
    ASSERT_TRUE(store.keep(*draft));
    const auto found = store.collect();
    ASSERT_EQ(found.drafts.size(), 1);
    const auto reopened = o.open(gif);
    found.drafts[0].applyTo(*reopened);
    EXPECT_TRUE(reopened->hasUnsavedChanges());
    EXPECT_EQ(reopened->exportSettings().dimensionPreset, ExportDimensionPreset::custom);
    EXPECT_EQ(reopened->exportSettings().customWidth, 300);
    EXPECT_EQ(reopened->exportSettings().customHeight, 200);
    EXPECT_FALSE(reopened->exportSettings().aspectRatioLocked);
    ExportSettings back = reopened->exportSettings();
    back.dimensionPreset = ExportDimensionPreset::original;
    back.customWidth = ExportSettings{}.customWidth;
    back.customHeight = ExportSettings{}.customHeight;
    reopened->updateExportSettings(back);
    EXPECT_FALSE(reopened->hasUnsavedChanges());

    for (const char* side : {"0", "1.5", "-3", "\"wide\""}) {
        SCOPED_TRACE(side);
        for (const QString& name : QDir(root).entryList(QDir::Files)) {
            QByteArray json = readTestFile(root + u'/' + name);
            json.replace(QByteArray("\"customWidth\":300"), QByteArray("\"customWidth\":") + side);
            writeTestFile(root + u'/' + name, json);
        }
        const auto spoiled = store.collect();
        EXPECT_TRUE(spoiled.drafts.isEmpty());
        EXPECT_EQ(spoiled.setAside.size(), 1);
        ASSERT_TRUE(store.keep(*draft));
    }
}

// A draft of a thousand zooms comes back as one change of the document (one publication, one
// undo step), not a thousand; zooms of a damaged draft land inside the movie.
TEST(VideoEditorDraft, ManyZoomsComeBackInOneStep) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(draftSeconds(600), {1920, 1080}, {});
    auto draft = VideoEditorDraft::of(*doc);
    ASSERT_TRUE(draft);
    draft->edit.trimEnd = draftSeconds(600);
    for (int i = 0; i < 1000; ++i)
        draft->edit.zoomSegments.push_back(ZoomSegment({.id = QUuid::createUuid(),
                                                        .startTime = i * 0.6,
                                                        .duration = 0.5,
                                                        .zoomLevel = 2,
                                                        .zoomCenter = {0.5, 0.5},
                                                        .zoomType = ZoomType::manual,
                                                        .followSpeed = 0.55,
                                                        .focusMargin = 0.45,
                                                        .isEnabled = true}));
    draft->edit.zoomSegments[999].startTime = 5000; // past the end
    int published = 0;
    QObject::connect(doc.get(), &VideoEditorState::zoomSegmentsChanged, doc.get(), [&] { ++published; });
    draft->applyTo(*doc);
    EXPECT_EQ(published, 1);
    ASSERT_EQ(doc->zoomSegments().size(), 1000u);
    EXPECT_TRUE(doc->timeline().inconsistency().isEmpty()) << doc->timeline().inconsistency().toStdString();
    doc->undo();
    EXPECT_TRUE(doc->zoomSegments().empty());
    EXPECT_FALSE(doc->canUndo());
}

// A draft whose movie is gone or changed, or that does not decode, goes aside whole; the others
// come back.
TEST(VideoEditorDraft, DraftsThatCannotBeGivenBackAreSetAside) {
    using Reason = SetAside::Outcome::Reason;
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(draftSeconds(10), {1920, 1080}, {});
    doc->setMuted(true);
    const auto draft = VideoEditorDraft::of(*doc);
    ASSERT_TRUE(draft);
    struct Case {
        const char* name;
        std::function<void(VideoEditorDraftStore&, const QString& root)> spoil;
        std::optional<Reason> reason;
    };
    const QString movie = o.movie.toLocalFile();
    const std::vector<Case> cases{
        {"kept", [](auto&, const QString&) {}, std::nullopt},
        {"movie gone", [&](auto&, const QString&) { QFile::rename(movie, movie + ".moved"); },
         Reason::documentGone},
        {"movie changed", [&](auto&, const QString&) { writeTestFile(movie, "another movie"); },
         Reason::documentChanged},
        {"cut short",
         [](auto&, const QString& root) {
             for (const QString& name : QDir(root).entryList(QDir::Files))
                 writeTestFile(root + u'/' + name, "{\"schemaVersion\":1,\"sourceP");
         },
         Reason::damaged},
        {"a FIFO",
         [](auto&, const QString& root) {
             for (const QString& name : QDir(root).entryList(QDir::Files)) {
                 QFile::remove(root + u'/' + name);
                 ASSERT_EQ(::mkfifo(QFile::encodeName(root + u'/' + name).constData(), 0600), 0);
             }
         },
         Reason::damaged},
        {"another movie's name",
         [](auto&, const QString& root) {
             for (const QString& name : QDir(root).entryList(QDir::Files))
                 QFile::rename(root + u'/' + name, root + "/0000.json");
         },
         Reason::damaged},
    };
    const QByteArray original = readTestFile(movie);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(movie, original);
        QFile::remove(movie + ".moved");
        {
            QFile touched(movie);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            touched.setFileTime(QDateTime::fromMSecsSinceEpoch(draft->modifiedAtMilliseconds),
                                QFileDevice::FileModificationTime);
        }
        const QString root = o.home.filePath(QStringLiteral("Drafts-%1/Video").arg(c.name));
        VideoEditorDraftStore store(root);
        ASSERT_TRUE(store.keep(*draft));
        QDir().mkpath(root);
        writeTestFile(root + "/.cut-short.json", "{");
        c.spoil(store, root);
        const auto found = store.collect();
        EXPECT_FALSE(QFileInfo::exists(root + "/.cut-short.json")) << "a cut-short write is swept";
        if (!c.reason) {
            EXPECT_EQ(found.drafts.size(), 1);
            EXPECT_TRUE(found.setAside.isEmpty());
            continue;
        }
        EXPECT_TRUE(found.drafts.isEmpty());
        ASSERT_EQ(found.setAside.size(), 1);
        EXPECT_EQ(found.setAside[0].reason, *c.reason);
        EXPECT_TRUE(QFile::exists(found.setAside[0].movedTo)) << "moved whole, never removed";
        EXPECT_TRUE(store.collect().setAside.isEmpty());
    }
}

// A link in place of the drafts' root or of the folder aside is refused: nothing of the folder it
// points to is read, moved or written; a draft to set aside goes into a private folder beside it. The drafts
// themselves are this user's alone.
TEST(VideoEditorDraft, DraftFoldersArePrivateAndALinkInTheirPlaceIsRefused) {
    Opened o;
    const auto doc = o.open(o.movie);
    doc->setMediaFacts(draftSeconds(10), {1920, 1080}, {});
    const auto draft = VideoEditorDraft::of(*doc);
    ASSERT_TRUE(draft);
    const QString elsewhere = o.home.filePath(QStringLiteral("elsewhere"));
    writeTestFile(elsewhere + "/precious.json", "{\"schemaVersion\": 1}");
    const auto untouched = [&] {
        return QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) ==
                   QStringList{"precious.json"} &&
               readTestFile(elsewhere + "/precious.json") == "{\"schemaVersion\": 1}";
    };
    {
        SCOPED_TRACE("the root a link");
        const QString root = o.home.filePath(QStringLiteral("A/Drafts/Video"));
        QDir().mkpath(QFileInfo(root).path());
        ASSERT_TRUE(QFile::link(elsewhere, root));
        VideoEditorDraftStore store(root);
        EXPECT_FALSE(store.keep(*draft));
        const auto found = store.collect();
        EXPECT_TRUE(found.drafts.isEmpty());
        EXPECT_TRUE(found.setAside.isEmpty());
        EXPECT_TRUE(untouched());
    }
    {
        SCOPED_TRACE("the folder aside a link");
        const QString root = o.home.filePath(QStringLiteral("B/Drafts/Video"));
        VideoEditorDraftStore store(root);
        ASSERT_TRUE(store.keep(*draft));
        EXPECT_EQ(QFileInfo(root).permissions() & QFileDevice::Permissions(0x77), QFileDevice::Permissions());
        for (const QFileInfo& file : QDir(root).entryInfoList(QDir::Files))
            EXPECT_EQ(file.permissions() & QFileDevice::Permissions(0x77), QFileDevice::Permissions());
        ASSERT_TRUE(QFile::link(elsewhere, store.setAsideDirectory()));
        writeTestFile(root + "/0000.json", "{");
        const auto found = store.collect();
        EXPECT_EQ(found.drafts.size(), 1);
        ASSERT_EQ(found.setAside.size(), 1);
        // It goes into a folder of its own beside the link, and the next start does not meet it again.
        const QString movedTo = found.setAside[0].movedTo;
        EXPECT_FALSE(movedTo.isEmpty()) << "left in place";
        EXPECT_FALSE(QFileInfo(QFileInfo(movedTo).path()).isSymLink()) << movedTo.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root + "/0000.json"));
        EXPECT_TRUE(store.collect().setAside.isEmpty());
        EXPECT_TRUE(untouched());
    }
}

} // namespace
