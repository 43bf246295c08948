/*
 * Checks how annotation sessions are saved, restored, moved, deleted and swept, using real files
 * in a temporary folder. A save writes a folder named by the hash of the image's path, with a
 * manifest, the original bytes, an optional cut-out and the embedded assets; a load gives the
 * session back if manifest and image still fit together. Between the calls the tests alter these
 * files directly, then look at what load returns and what remains in the root.
 */
#include "Services/Annotation/AnnotationSessionStore.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

namespace {

// GoogleTest builds a new fixture for each test, so no session carries over. The members depend on
// their order: dir must come first because root and image are paths inside it, and store takes
// root.
class AnnotationSessionStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.filePath("sessions");
    AnnotationSessionStore store{root, {[] { return true; }, [](const QString&) { return false; }}};
    QUrl image = QUrl::fromLocalFile(dir.filePath("shot.png"));

    // The image has to exist before a session can be saved for it; persist returns false for a
    // missing file.
    void SetUp() override { writeTestFile(image.toLocalFile(), "png bytes"); }

    // The label goes into the original bytes, the text annotation and the optional cut-out, so a
    // loaded session shows which save it came from. The asset's UUID is fixed because tests name
    // its file in the assets folder directly.
    static AnnotationSessionData session(const QString& label, bool withCutout) {
        AnnotationSessionData s;
        s.originalImageData = "original " + label.toUtf8();
        AnnotationProperties props;
        props.strokeColor = Qt::red;
        s.annotations.append(
            {QUuid::createUuid(), AnnotationType(AnnotationType::Text{label}), {10, 20, 30, 40}, props});
        if (withCutout)
            s.cutoutImageData = QByteArray("cutout " + label.toUtf8());
        s.embeddedImageAssetsData.insert(QUuid::fromString(u"6E1A2B3C-0000-4000-8000-000000000001"), "asset");
        s.cropRect = QRectF(1, 2, 3, 4);
        return s;
    }

    static QString label(const AnnotationSessionData& s) {
        return s.annotations.isEmpty() ? QString()
                                       : s.annotations.first().type.as<AnnotationType::Text>()->text;
    }

    QString sessionDir() const { return store.sessionDirectory(AnnotationSessionStore::pathHash(image)); }

    QJsonObject manifest() const {
        return QJsonDocument::fromJson(readTestFile(sessionDir() + "/manifest.json")).object();
    }

    void writeManifest(const QJsonObject& o) {
        writeTestFile(sessionDir() + "/manifest.json", QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    // Sets access and modification time back without altering the bytes or the size, so the time
    // is the sole sign of a change.
    void touch(const QString& path, qint64 secondsAgo) {
        const auto t = ::time(nullptr) - secondsAgo;
        struct utimbuf times {
            t, t
        };
        ::utime(QFile::encodeName(path).constData(), &times);
    }

    // Hidden is needed to see names that start with a dot, such as .leftover.1234, which a plain
    // listing would skip; System adds FIFOs and dangling links.
    QStringList rootEntries() const {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(AnnotationSessionStoreTest, SavesAndRestoresASession) {
    ASSERT_TRUE(store.persist(session("first", true), image));
    const QString created = manifest().value("createdAt").toString();
    EXPECT_EQ(manifest().value("cutoutFileName").toString(), "cutout.png");
    EXPECT_TRUE(QFileInfo::exists(sessionDir() + "/assets/6E1A2B3C-0000-4000-8000-000000000001.bin"));

    auto loaded = store.load(image);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->originalImageData, "original first");
    EXPECT_EQ(loaded->cutoutImageData, QByteArray("cutout first"));
    EXPECT_EQ(label(*loaded), "first");
    EXPECT_EQ(loaded->embeddedImageAssetsData.size(), 1);

    // A second save keeps createdAt and drops the earlier cut-out.
    ASSERT_TRUE(store.persist(session("second", false), image));
    EXPECT_EQ(manifest().value("createdAt").toString(), created);
    EXPECT_FALSE(manifest().contains("cutoutFileName"));
    EXPECT_FALSE(QFileInfo::exists(sessionDir() + "/cutout.png"));
    EXPECT_EQ(label(*store.load(image)), "second");
    EXPECT_EQ(rootEntries().size(), 1) << rootEntries().join(", ").toStdString();

    // Paths that differ only by "." and ".." name the same sidecar.
    EXPECT_TRUE(store.load(QUrl::fromLocalFile(dir.path() + "/./x/../shot.png")));
}

TEST_F(AnnotationSessionStoreTest, RejectsAChangedImageAndAForeignManifest) {
    ASSERT_TRUE(store.persist(session("one", false), image));
    // The image was written moments ago, so moving its time back by 100 seconds makes it differ
    // from the state at the save.
    touch(image.toLocalFile(), 100);
    EXPECT_FALSE(store.load(image));

    // Saving again records the image with its new time; otherwise the stale time would reject the
    // loads below, whatever the manifest says.
    ASSERT_TRUE(store.persist(session("one", false), image));
    QJsonObject m = manifest();
    m["schemaVersion"] = 2;
    writeManifest(m);
    EXPECT_FALSE(store.load(image));
    m["schemaVersion"] = 1;
    m["sourceFilePath"] = dir.filePath("other.png");
    writeManifest(m);
    EXPECT_FALSE(store.load(image));
    writeTestFile(sessionDir() + "/manifest.json", "{broken");
    EXPECT_FALSE(store.load(image));
    EXPECT_FALSE(store.persist(session("x", false), QUrl::fromLocalFile(dir.filePath("missing.png"))));
}

TEST_F(AnnotationSessionStoreTest, ReadsOnlyTheFileNamesTheFormatWrites) {
    // The file exists so that a path leading to it could be read: from the session folder
    // ../../secret.bin reaches it, and from the assets folder ../../../secret.bin.
    writeTestFile(dir.filePath("secret.bin"), "secret");
    ASSERT_TRUE(store.persist(session("one", false), image));
    const QJsonObject good = manifest();
    const QString uuid = "6E1A2B3C-0000-4000-8000-000000000001";
    struct Case {
        const char* key;
        QJsonValue value;
    };
    const Case cases[] = {
        {"originalFileName", "../../secret.bin"},
        {"originalFileName", dir.filePath("secret.bin")},
        {"originalFileName", "assets/original.bin"},
        {"cutoutFileName", "../secret.bin"},
        {"embeddedAssetFileNames", QJsonObject{{uuid, "../../../secret.bin"}}},
        {"embeddedAssetFileNames", QJsonObject{{uuid, "/etc/passwd"}}},
    };
    for (const Case& c : cases) {
        QJsonObject m = good;
        m[c.key] = c.value;
        writeManifest(m);
        EXPECT_FALSE(store.load(image)) << c.key << " " << c.value.toVariant().toString().toStdString();
    }
    writeManifest(good);
    EXPECT_TRUE(store.load(image));
}

// A FIFO or a link in place of a sidecar's file is read as no session (the editor opens the
// file as it is), never waited on; the sweep removes such a sidecar.
TEST_F(AnnotationSessionStoreTest, ReadsOnlyRegularFilesAndNeverWaitsOnAFifo) {
    writeTestFile(dir.filePath("secret.bin"), "secret");
    for (const char* name :
         {"manifest.json", "original.bin", "assets/6E1A2B3C-0000-4000-8000-000000000001.bin"}) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " a FIFO" : " a link"));
            ASSERT_TRUE(store.persist(session("one", false), image));
            const QString path = sessionDir() + u'/' + QString::fromLatin1(name);
            // The regular file has to go first, because mkfifo and QFile::link both fail when the
            // path is taken.
            ASSERT_TRUE(QFile::remove(path));
            if (fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                ASSERT_TRUE(QFile::link(dir.filePath("secret.bin"), path));
            // Opening a FIFO for reading normally blocks until a writer appears, and none does
            // here, so a load that waited would hang the test.
            EXPECT_FALSE(store.load(image));
            if (QString::fromLatin1(name) == "manifest.json") {
                store.cleanup({});
                EXPECT_FALSE(QFileInfo::exists(sessionDir())) << "swept as unreadable";
            }
            store.deleteSession(image);
        }
    }
    EXPECT_EQ(readTestFile(dir.filePath("secret.bin")), QByteArray("secret"));
}

// The sidecars hold copies of the person's pictures: their folders and files are this user's alone.
TEST_F(AnnotationSessionStoreTest, SessionsAreThisUsersAlone) {
    // Saved with a cut-out so that cutout.png exists; a missing path would report no permission
    // bits at all.
    ASSERT_TRUE(store.persist(session("one", true), image));
    // The mask 0x77 covers read, write and execute for the group (0x70) and for others (0x07). A
    // file with mode 0600 leaves nothing, while 0644 would leave 0x44 and fail.
    for (const QString& path : {sessionDir(), sessionDir() + "/assets", sessionDir() + "/manifest.json",
                                sessionDir() + "/original.bin", sessionDir() + "/cutout.png"})
        EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::Permissions(0x77), QFileDevice::Permissions())
            << path.toStdString();
}

TEST_F(AnnotationSessionStoreTest, AnInterruptedSaveLeavesTheOldOrTheNewSession) {
    using Step = AnnotationSessionStore::SaveStep;
    for (Step step : {Step::stagingCreated, Step::originalWritten, Step::assetsWritten, Step::manifestWritten,
                      Step::swapped}) {
        // The hook of the round before is still set and would stop this save too.
        store.saveInterruption = nullptr;
        ASSERT_TRUE(store.persist(session("old", true), image));
        // The hook runs at the steps of a save, and returning false stops it there. persist then
        // reports failure even at swapped, where the new session is already in place.
        store.saveInterruption = [step](Step s) { return s != step; };
        EXPECT_FALSE(store.persist(session("new", false), image));
        const auto loaded = store.load(image);
        ASSERT_TRUE(loaded) << int(step);
        EXPECT_EQ(label(*loaded), step == Step::swapped ? "new" : "old");
        // The sweep removes what the interrupted save left behind.
        store.cleanup({image.toLocalFile()});
        EXPECT_EQ(rootEntries(), QStringList{QFileInfo(sessionDir()).fileName()});
        EXPECT_TRUE(store.load(image));
    }
}

TEST_F(AnnotationSessionStoreTest, MovesAndDeletes) {
    ASSERT_TRUE(store.persist(session("one", false), image));
    // A move onto the same path counts as a success; a source without a session does not.
    EXPECT_TRUE(store.moveSession(image, image));
    const QUrl moved = QUrl::fromLocalFile(dir.filePath("moved.png"));
    EXPECT_FALSE(store.moveSession(QUrl::fromLocalFile(dir.filePath("none.png")), moved));
    // The file is renamed first, so that load finds an image at the new path. A rename keeps size
    // and modification time.
    ASSERT_TRUE(QFile::rename(image.toLocalFile(), moved.toLocalFile()));
    ASSERT_TRUE(store.moveSession(image, moved));
    EXPECT_FALSE(QFileInfo::exists(sessionDir()));
    const auto loaded = store.load(moved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(label(*loaded), "one");
    store.deleteSession(moved);
    EXPECT_FALSE(store.load(moved));
    EXPECT_TRUE(rootEntries().isEmpty());
}

TEST_F(AnnotationSessionStoreTest, SweepKeepsSessionsOfUnchangedFilesAndFollowsNoLinks) {
    const auto fileAt = [&](const QString& name, const QByteArray& bytes) {
        const QUrl url = QUrl::fromLocalFile(dir.filePath(name));
        writeTestFile(url.toLocalFile(), bytes);
        return url;
    };
    // A file the user opened in the editor: no history row, but the session must stay.
    const QUrl opened = fileAt("opened.png", "opened");
    const QUrl gone = fileAt("gone.png", "gone");
    const QUrl changed = fileAt("changed.png", "changed");
    const QUrl newer = fileAt("newer.png", "newer");
    for (const QUrl& url : {image, opened, gone, changed, newer})
        ASSERT_TRUE(store.persist(session(url.fileName(), false), url));
    ASSERT_TRUE(QFile::remove(gone.toLocalFile()));
    // The new content has another length, so the change shows even if the file's time does not
    // move.
    writeTestFile(changed.toLocalFile(), "changed and longer");
    // A manifest of a later schema this version cannot decode.
    const QString newerDir = store.sessionDirectory(AnnotationSessionStore::pathHash(newer));
    writeTestFile(newerDir + "/manifest.json", R"({"schemaVersion":2,"layout":"other"})");
    writeTestFile(root + "/stray.txt", "x");
    QDir().mkpath(root + "/.leftover.1234");
    // A link in the root to a folder outside: the link goes, the folder and its files stay.
    const QString outside = dir.filePath("outside");
    writeTestFile(outside + "/precious.txt", "keep me");
    ASSERT_TRUE(QFile::link(outside, root + "/linked"));

    // image is the one path passed in. opened stays because its file still fits its session, and
    // newer stays although its manifest cannot be decoded.
    store.cleanup({image.toLocalFile()});
    QStringList expected;
    for (const QUrl& url : {image, opened, newer})
        expected << AnnotationSessionStore::pathHash(url);
    expected.sort();
    EXPECT_EQ(rootEntries(), expected);
    EXPECT_TRUE(store.load(opened));
    EXPECT_TRUE(QFileInfo::exists(newerDir + "/manifest.json"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt"));
}
