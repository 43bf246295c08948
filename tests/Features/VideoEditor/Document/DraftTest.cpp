#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Document/VideoEditorDraftStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

MediaTime draftSeconds(double s) {
    return MediaTime::fromSeconds(s);
}

// An edited document kept, read back and given to a new document of the same movie: the same
// savable state, unsaved, and one undo step takes it all back out.
TEST(VideoEditorDraft, AnEditKeptAndGivenBackIsTheSameUnsavedEdit) {
    Opened o;
    const auto edited = o.open(o.movie);
    edited->setMediaFacts(draftSeconds(10), {1920, 1080}, {});
    edited->setTrimStart(draftSeconds(1.5), true);
    edited->setTrimEnd(draftSeconds(8), true);
    const QUuid zoom = edited->addZoom(4);
    edited->updateZoom(zoom, {3.0, 2.5, 2.0, QPointF(0.25, 0.75), ZoomType::manual, 0.3, 0.1, true});
    if (const auto speed = edited->addSpeed(6, 7, 2))
        edited->toggleSpeedEnabled(*speed);
    edited->setMuted(true);
    edited->setBackground(BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::bluePurple}), 24);
    edited->setBackgroundShadowIntensity(0.4);
    edited->setBackgroundCornerRadius(12);
    ASSERT_TRUE(edited->hasUnsavedChanges());

    const auto draft = VideoEditorDraft::of(*edited);
    ASSERT_TRUE(draft);
    VideoEditorDraftStore store(o.home.filePath(QStringLiteral("Drafts/Video")));
    ASSERT_TRUE(store.keep(*draft));
    const auto found = store.collect();
    ASSERT_EQ(found.drafts.size(), 1);
    ASSERT_TRUE(found.setAside.isEmpty());

    const auto reopened = o.open(o.movie);
    reopened->setMediaFacts(draftSeconds(10), {1920, 1080}, {});
    found.drafts[0].applyTo(*reopened);
    EXPECT_TRUE(reopened->hasUnsavedChanges());
    EXPECT_EQ(reopened->trimStart(), edited->trimStart());
    EXPECT_EQ(reopened->trimEnd(), edited->trimEnd());
    EXPECT_TRUE(reopened->isMuted());
    ASSERT_EQ(reopened->zoomSegments().size(), 1u);
    ZoomSegment back = reopened->zoomSegments()[0];
    back.id = edited->zoomSegments()[0].id; // a new segment, of the same values
    EXPECT_EQ(back, edited->zoomSegments()[0]);
    ASSERT_EQ(reopened->speedSegments().size(), 1u);
    EXPECT_EQ(reopened->speedSegments()[0].rate, 2);
    EXPECT_FALSE(reopened->speedSegments()[0].isEnabled);
    EXPECT_EQ(reopened->backgroundStyle(), edited->backgroundStyle());
    EXPECT_EQ(reopened->backgroundPadding(), 24);
    EXPECT_EQ(reopened->backgroundShadowIntensity(), 0.4);
    EXPECT_EQ(reopened->backgroundCornerRadius(), 12);
    reopened->undo();
    EXPECT_FALSE(reopened->hasUnsavedChanges()) << "the draft came back as one step";
    store.remove(draft->sourcePath);
    EXPECT_TRUE(store.collect().drafts.isEmpty());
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

} // namespace
