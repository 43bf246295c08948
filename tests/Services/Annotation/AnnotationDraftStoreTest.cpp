#include "Services/Annotation/AnnotationDraftStore.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

using Reason = SetAside::Outcome::Reason;

AnnotationSessionData sessionNamed(const QString& label) {
    AnnotationSessionData s;
    s.originalImageData = "original " + label.toUtf8();
    s.annotations.append(
        {QUuid::createUuid(), AnnotationType(AnnotationType::Text{label}), {10, 20, 30, 40}, {}});
    return s;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each draft that cannot be given back goes aside whole, with its reason; a good draft beside
// it still comes back, and a write cut short (a dot-named folder) is no draft at all.
TEST(AnnotationDraftStore, BadDraftsAreSetAsideWholeAndTheGoodOneComesBack) {
    struct Case {
        const char* name;
        std::function<void(AnnotationDraftStore&, const QString& image, const QString& root)> spoil;
        std::optional<Reason> reason; // none: nothing set aside
        QString imageFileName;
        QStringList given{"other.png"}; // the drafts that come back
    };
    const std::vector<Case> cases{
        {"kept", [](auto&, const QString&, const QString&) {}, std::nullopt, "", {"other.png", "shot.png"}},
        {"image gone", [](auto&, const QString& image, const QString&) { QFile::remove(image); },
         Reason::documentGone, "shot.png"},
        {"image changed since",
         [](auto&, const QString& image, const QString&) { writeTestFile(image, "other, longer bytes"); },
         Reason::documentChanged, "shot.png"},
        {"manifest cut short",
         [](auto&, const QString& image, const QString& root) {
             writeTestFile(root + u'/' + AnnotationSessionStore::pathHash(QUrl::fromLocalFile(image)) +
                               "/manifest.json",
                           "{\"schemaVersion\":1,\"sourceFi");
         },
         Reason::damaged, ""},
        {"original missing",
         [](auto&, const QString& image, const QString& root) {
             QFile::remove(root + u'/' + AnnotationSessionStore::pathHash(QUrl::fromLocalFile(image)) +
                           "/original.bin");
         },
         Reason::damaged, "shot.png"},
        {"a stray file",
         [](auto&, const QString&, const QString& root) { writeTestFile(root + "/stray", "x"); },
         Reason::damaged,
         "",
         {"other.png", "shot.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = dir.filePath("Drafts/Annotation");
        const QString image = dir.filePath("shot.png");
        writeTestFile(image, "png bytes");
        AnnotationDraftStore store(root);
        ASSERT_TRUE(store.keep(sessionNamed("mine"), QUrl::fromLocalFile(image)));
        // A second image's draft always comes back.
        const QString other = dir.filePath("other.png");
        writeTestFile(other, "other png");
        ASSERT_TRUE(store.keep(sessionNamed("other"), QUrl::fromLocalFile(other)));
        QDir().mkpath(root + "/.staging.1234");
        c.spoil(store, image, root);

        const AnnotationDraftStore::Found found = store.collect();
        QStringList given;
        for (const auto& draft : found.drafts)
            given << QFileInfo(draft.imageURL.toLocalFile()).fileName();
        given.sort();
        EXPECT_EQ(given, c.given);
        if (!c.reason) {
            EXPECT_TRUE(found.setAside.isEmpty());
            continue;
        }
        ASSERT_EQ(found.setAside.size(), 1);
        EXPECT_EQ(found.setAside[0].reason, *c.reason);
        EXPECT_EQ(found.setAside[0].documentFileName, c.imageFileName);
        // Moved whole, nothing removed: what was in the draft's folder is in the folder aside.
        const QString movedTo = found.setAside[0].movedTo;
        ASSERT_TRUE(movedTo.startsWith(store.setAsideDirectory() + u'/')) << movedTo.toStdString();
        EXPECT_FALSE(QFileInfo(movedTo).fileName().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(movedTo));
        // Collected again: the one set aside is not met again, the good one is.
        EXPECT_EQ(store.collect().drafts.size(), c.given.size());
        EXPECT_TRUE(store.collect().setAside.isEmpty());
        EXPECT_EQ(QFile::exists(image), c.reason != Reason::documentGone) << "the image itself is left alone";
    }
}

// A draft given back goes; a draft of a file that is gone is never written.
TEST(AnnotationDraftStore, RemoveAndKeepWithoutTheImage) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Drafts/Annotation");
    const QString image = dir.filePath("shot.png");
    writeTestFile(image, "png bytes");
    AnnotationDraftStore store(root);
    ASSERT_TRUE(store.keep(sessionNamed("mine"), QUrl::fromLocalFile(image)));
    const auto found = store.collect();
    ASSERT_EQ(found.drafts.size(), 1);
    EXPECT_EQ(found.drafts[0].session.annotations.size(), 1);
    EXPECT_EQ(found.drafts[0].session.originalImageData, QByteArray("original mine"));
    store.remove(QUrl::fromLocalFile(image));
    EXPECT_TRUE(store.collect().drafts.isEmpty());
    EXPECT_FALSE(store.keep(sessionNamed("none"), QUrl::fromLocalFile(dir.filePath("missing.png"))));
    EXPECT_TRUE(entriesOf(root).isEmpty());
}

} // namespace
