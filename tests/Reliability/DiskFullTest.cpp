// A capture into a folder whose file system is full: the engine's save error with the system's
// reason, no file left behind, the image kept elsewhere, and the next capture elsewhere still works. The
// folder is a small tmpfs in a mount namespace of this process alone; where that may not be made, the tests
// skip and say why.
#include "Services/Capture/CaptureTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

QString mountUnavailable; // why no tmpfs can be mounted; empty when one can

// A tmpfs of `bytes` at `path` for the lifetime of the object.
class SmallTmpfs {
public:
    SmallTmpfs(const QString& path, qint64 bytes) : m_path(QFile::encodeName(path)) {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    QString m_error;
};

// Noise does not compress: its PNG is about as large as its pixels.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// Fills the file system at `folder` until at most `leave` bytes are free.
void fill(const QString& folder, qint64 leave) {
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
        const auto free = QStorageInfo(folder).bytesFree();
        if (free <= leave)
            break;
    }
    filler.close();
}

TEST(DiskFullTest, CaptureIntoAFullFolderFailsWithTheSaveErrorAndLeavesNoFile) {
    if (!mountUnavailable.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << mountUnavailable.toStdString();
    const QImage image = noise(400, 300); // about 480 KB of PNG
    for (const qint64 leave : {qint64(0), qint64(64 * 1024)}) {
        SCOPED_TRACE(leave);
        CaptureFixture f;
        const QString exportFolder = f.dir.filePath(QStringLiteral("export"));
        SmallTmpfs tmpfs(exportFolder, 256 * 1024);
        if (!tmpfs.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here: " << tmpfs.error().toStdString();
        fill(exportFolder, leave);
        const QStringList before =
            QDir(exportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        const CaptureResult full =
            run(f.manager->saveProcessedImage(image, QUrl::fromLocalFile(exportFolder),
                                              QStringLiteral("full"), ImageFormat::png(), 1.0, false, {}));
        ASSERT_FALSE(full.isSuccess());
        // The system's reason, and the image kept whole in the kept-captures folder.
        const QString kept = QDir(f.keptFolder()).filePath(QStringLiteral("full.png"));
        EXPECT_EQ(full.error(), CaptureError::saveFailed(CaptureErrorText::failedToWriteImageToDisk(
                                                             QString::fromLocal8Bit(std::strerror(ENOSPC))))
                                    .keptAs({kept, false}));
        EXPECT_EQ(QImage(kept).convertToFormat(QImage::Format_RGB32), image);
        EXPECT_EQ(QDir(exportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  before);

        // The engine goes on: the next capture to a folder with room is saved whole.
        const CaptureResult next =
            run(f.manager->saveProcessedImage(image, f.folder(QStringLiteral("roomy")),
                                              QStringLiteral("next"), ImageFormat::png(), 1.0, false, {}));
        ASSERT_TRUE(next.isSuccess());
        QImage saved;
        ASSERT_TRUE(saved.load(next.url().toLocalFile(), "PNG"));
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), image);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A mount namespace must be made before any thread starts (threads share the mount table).
    if (::unshare(CLONE_NEWNS) != 0)
        mountUnavailable = QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        mountUnavailable = QStringLiteral("private mounts: ") + QString::fromLocal8Bit(std::strerror(errno));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
