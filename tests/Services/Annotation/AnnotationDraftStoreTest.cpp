#include "Services/Annotation/AnnotationDraftStore.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString draftOf(const QString& root, const QString& image) {
    return root + u'/' + AnnotationSessionStore::pathHash(QUrl::fromLocalFile(image));
}

// A FIFO in place of a draft's file: opening it to read would wait for a writer for ever.
void plantFifo(const QString& path) {
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// What the group and others may do with it.
QFileDevice::Permissions modeOf(const QString& path) {
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x77);
}

// Each draft that cannot be given back goes aside whole, with its reason; a good draft beside
// it still comes back, and a write cut short (a dot-named folder) is no draft at all, and goes.
// A FIFO in place of a draft's file is damage, never a wait.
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
        {"manifest a FIFO",
         [](auto&, const QString& image, const QString& root) {
             plantFifo(draftOf(root, image) + "/manifest.json");
         },
         Reason::damaged, ""},
        {"original a FIFO",
         [](auto&, const QString& image, const QString& root) {
             plantFifo(draftOf(root, image) + "/original.bin");
         },
         Reason::damaged, "shot.png"},
        {"original past what a picture holds",
         [](auto&, const QString& image, const QString& root) {
             // 1.5 GB without writing them: the store must refuse it unread.
             QFile original(draftOf(root, image) + "/original.bin");
             ASSERT_TRUE(original.open(QIODevice::ReadWrite));
             ASSERT_TRUE(original.resize(qint64(1536) << 20));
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
        EXPECT_FALSE(QFileInfo::exists(root + "/.staging.1234")) << "a cut-short write is swept";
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

// A draft removed goes; a draft of a file that is gone is never written.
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
    // A draft that no editor takes of a file that is still there, unchanged, says so: not "changed".
    ASSERT_TRUE(store.keep(sessionNamed("mine"), QUrl::fromLocalFile(image)));
    const SetAside::Outcome refused = store.setAside(QUrl::fromLocalFile(image));
    EXPECT_EQ(refused.reason, Reason::documentUnopenable);
    EXPECT_EQ(refused.documentFileName, "shot.png");
    EXPECT_TRUE(QFileInfo::exists(refused.movedTo));
}

// A link in place of the drafts' root, of its parent or of the folder aside is refused: nothing
// of the folder it points to is read, moved or written, and no draft is written through it.
TEST(AnnotationDraftStore, ALinkInPlaceOfADraftFolderIsRefusedAndNothingOutsideIsTouched) {
    struct Case {
        const char* name;
        const char* link; // under the temporary folder, pointing at "elsewhere"
        bool keeps;       // a draft can still be kept
    };
    for (const Case& c : {Case{"the root", "Drafts/Annotation", false}, Case{"its parent", "Drafts", false},
                          Case{"the folder aside", "Drafts/Set aside", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath("elsewhere");
        writeTestFile(elsewhere + "/precious.txt", "mine");
        QDir().mkpath(elsewhere + "/a folder");
        const QString root = dir.filePath("Drafts/Annotation");
        QDir().mkpath(QFileInfo(dir.filePath(c.link)).path());
        ASSERT_TRUE(QFile::link(elsewhere, dir.filePath(c.link)));
        const QString image = dir.filePath("shot.png");
        writeTestFile(image, "png bytes");
        AnnotationDraftStore store(root);
        EXPECT_EQ(store.keep(sessionNamed("mine"), QUrl::fromLocalFile(image)), c.keeps);
        if (c.keeps) // a damaged draft beside it, for the set-aside road
            writeTestFile(root + "/0123abcd/manifest.json", "{\"schemaVersion\": 1, \"sou");
        const AnnotationDraftStore::Found found = store.collect();
        EXPECT_EQ(found.drafts.size(), c.keeps ? 1 : 0);
        // A draft that cannot go through the link goes into a folder of its own beside it, and
        // the next collect does not meet it again.
        for (const auto& aside : found.setAside) {
            EXPECT_FALSE(aside.movedTo.isEmpty()) << "left in place";
            EXPECT_TRUE(aside.movedTo.startsWith(dir.filePath("Drafts/Set aside 20")))
                << aside.movedTo.toStdString();
            EXPECT_FALSE(QFileInfo(QFileInfo(aside.movedTo).path()).isSymLink());
        }
        EXPECT_TRUE(store.collect().setAside.isEmpty());
        EXPECT_EQ(entriesOf(elsewhere), (QStringList{"a folder", "precious.txt"}));
        EXPECT_EQ(readTestFile(elsewhere + "/precious.txt"), QByteArray("mine"));
        store.remove(QUrl::fromLocalFile(image));
        EXPECT_EQ(entriesOf(elsewhere), (QStringList{"a folder", "precious.txt"}));
    }
}

// The same session kept again (a logout's save, then its end) is written once; a change, or a
// draft gone meanwhile, is written again.
TEST(AnnotationDraftStore, TheSameEditsKeptAgainAreWrittenOnce) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Drafts/Annotation");
    const QString image = dir.filePath("shot.png");
    writeTestFile(image, "png bytes");
    const QUrl url = QUrl::fromLocalFile(image);
    const QString manifest = draftOf(root, image) + "/manifest.json";
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(manifest).constData(), &st) == 0 ? st.st_ino : 0;
    };
    AnnotationDraftStore store(root);
    const AnnotationSessionData session = sessionNamed("mine");
    ASSERT_TRUE(store.keep(session, url));
    const auto first = inode();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(store.keep(session, url));
    EXPECT_EQ(inode(), first) << "written again";
    AnnotationSessionData changed = session;
    changed.annotations.append(
        {QUuid::createUuid(), AnnotationType(AnnotationType::Text{"more"}), {1, 2, 3, 4}, {}});
    ASSERT_TRUE(store.keep(changed, url));
    const auto second = inode();
    EXPECT_NE(second, first) << "a change not written";
    EXPECT_EQ(store.collect().drafts.value(0).session.annotations.size(), 2);
    store.remove(url);
    ASSERT_TRUE(store.keep(changed, url));
    EXPECT_NE(inode(), 0u) << "not written again after its removal";
}

// Drafts hold copies of pictures the person has not saved: this user's alone, as renders are.
TEST(AnnotationDraftStore, DraftsAreReadableByThisUserAlone) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Drafts/Annotation");
    QDir().mkpath(root);
    QFile::setPermissions(root, QFileDevice::Permissions(0x7755)); // made by an earlier version
    const QString image = dir.filePath("shot.png");
    writeTestFile(image, "png bytes");
    AnnotationDraftStore store(root);
    AnnotationSessionData session = sessionNamed("mine");
    session.embeddedImageAssetsData.insert(QUuid::createUuid(), "asset bytes");
    ASSERT_TRUE(store.keep(session, QUrl::fromLocalFile(image)));
    EXPECT_EQ(modeOf(root), QFileDevice::Permissions()) << "the root";
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        files += QFileInfo(path).isFile();
        EXPECT_EQ(modeOf(path), QFileDevice::Permissions()) << path.toStdString();
    }
    EXPECT_GE(files, 3) << "manifest, original and asset";
    // The folder aside, made by a set-aside, is private too.
    writeTestFile(root + "/0123abcd/manifest.json", "{");
    const auto found = store.collect();
    ASSERT_EQ(found.setAside.size(), 1);
    EXPECT_EQ(modeOf(store.setAsideDirectory()), QFileDevice::Permissions());
}

} // namespace
